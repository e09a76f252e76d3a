// The tick's flask in the hand: pouring, drinking and throwing it.
#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "behaviours/status_effects.h"
#include "bodies/physics_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/startup/core_switches.h"
#include "core/startup/run_options.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/gpu_slots.h"
#include "gpu/ctrl_record.h"
#include "physics/rigid_body_table.h"
#include "platform/window_input.h"

namespace kr {

namespace {

// An automated run takes drinking from the switch and ignores the keyboard. With the switch at
// 100, frames 100 to 159 drink and frame 160 does not.
bool drinking(const TickContext& tick, int frame) {
    if (tick.options.automated()) {
        const std::optional<int> from = core_switches().drink;
        return from && frame >= *from && frame < *from + 60;
    }
    const KeySource& keys = tick.frame.key_source;
    // Both callbacks are tested before they are called, since either may be unset. Q counts only
    // while the window is in the foreground.
    return keys.foreground && keys.key_held && keys.foreground() && keys.key_held('Q');
}

}  // namespace

void flask_actions_pass(TickContext& tick) {
    EntityWorldState& ent = tick.entities;
    PlayerState& player = tick.player;
    if (!ent.world || !player.inventory || !tick.materials || !tick.material_records || !ent.gpu_slots) return;
    const PlayerControlState& control = tick.frame.control;
    FlaskInputs in;
    in.frame = tick.frame.clock.tick;
    in.controllable = control.active;
    in.held_item_slot = player.selected_item_slot;
    // An index outside 0 to 3 leaves held_item at its default, and the test also keeps the array
    // access in range.
    if (in.held_item_slot >= 0 && in.held_item_slot < 4)
        in.held_item = player.inventory->item_slots[size_t(in.held_item_slot)];
    // A negative aim_x means that there is no mouse position. The target below is computed all the
    // same, so it means something only when mouse_known is true.
    in.mouse_known = control.aim_x >= 0;
    // The aim is relative to the view, and adding the view's origin gives world cells: aim 100 in
    // a view at 500 is 600.
    in.target_x = control.aim_x + tick.view.view_x;
    in.target_y = control.aim_y + tick.view.view_y;
    if (tick.ctrl) {
        in.player_x = tick.ctrl[kCtrlPlayerX];
        in.player_y = tick.ctrl[kCtrlPlayerY];
    }
    // The facing comes from the record in GPU slot 0. Only a negative st.y gives -1; exactly 0
    // counts as 1.
    in.facing = ent.gpu_slots->ents[0].st.y < 0 ? -1 : 1;
    in.fire_held = control.fire;
    in.polymorphed = control.polymorphed;
    in.inventory_open = control.inventory_open;
    in.brush_mode = control.brush_mode;
    in.drinking = drinking(tick, in.frame);
    const std::optional<int> throw_at = core_switches().throw_flask;
    // In an automated run the switch stands in for the right button, for the single frame equal to
    // its value. A real right button works in either kind of run.
    in.right_held =
        (tick.input && tick.input->right_held) || (tick.options.automated() && throw_at && *throw_at == in.frame);
    // inventory_pass moves the key press from the window input into the frame state and clears the
    // original, so the copy is what has to be read here.
    in.q_pressed = tick.frame.inventory.q_pressed;
    FlaskWorld w{*ent.world,
                 *player.inventory,
                 *tick.materials,
                 cell_test_view(tick.reads, tick.view.view_x, tick.view.view_y, *tick.material_records),
                 tick.frame.cell_edits,
                 ent.rng};
    // The player's entity number is copied when the callback is made, so everything drunk in this
    // call goes to that entity. Without status effects the callback stays empty.
    if (StatusEffects* statuses = ent.statuses.get())
        w.ingest = [statuses, player = ent.world->player](int material, double amount) {
            statuses->add_ingestion(player, material, amount);
        };
    if (RigidBodyTable* bodies = tick.physics ? tick.physics->table.get() : nullptr)
        w.launch = [bodies, &ent](int flask, double vx, double vy) {
            // The flask is looked up when the launch happens, not when the callback is made, so
            // the slot is the current one. A flask with no record or a negative slot is not
            // launched.
            const EntityRecord* e = ent.world->find_entity(flask);
            if (e && e->gpu_slot >= 0) launch_slot_bodies(*bodies, e->gpu_slot, vx, vy, ent.rng);
        };
    run_flask_actions(tick.frame.inventory.flasks, in, w, player.selected_item_slot);
}

}  // namespace kr

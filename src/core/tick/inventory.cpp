// The tick's inventory step: the quick-slot bar and the open screen, drag and
// drop, the tooltip, and the held or dragged item thrown into the world.
#include <cstdio>

#include "audio/sounds/audio_state.h"
#include "behaviours/behaviour_switches.h"
#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "core/glue/item_image_hooks.h"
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
#include "platform/virtual_keys.h"
#include "platform/window_input.h"
#include "ui/sprite_animations.h"

namespace kr {

namespace {

// KR_INVLOG's lines of the released items that still have a GPU slot.
void log_released_items(const EntityWorldState& ent, int frame) {
    // The caller has already made sure that ent.world exists; only the GPU slots are tested here.
    if (!ent.gpu_slots) return;
    for (int item : ent.pick_up.logged_items) {
        const EntityRecord* e = ent.world->find_entity(item);
        // Slot 0 is left out along with negative slots, and the upper bound keeps the index inside
        // the slots in use. Items that fail the test are skipped without a line.
        if (!e || e->gpu_slot <= 0 || e->gpu_slot >= int(ent.slots)) continue;
        const EntityState& r = ent.gpu_slots->ents[size_t(e->gpu_slot)];
        std::printf("frame %d: item %d at (%.1f, %.1f) velocity (%.2f, %.2f) flags %d%c", frame, item, r.a.x, r.a.y,
                    r.a.z, r.a.w, r.st.w, '\n');
    }
}

}  // namespace

void inventory_pass(TickContext& tick) {
    EntityWorldState& ent = tick.entities;
    PlayerState& player = tick.player;
    // This return comes before the Q request is taken, so a press made while one of these is
    // absent stays pending in the window input.
    if (!ent.world || !player.inventory || !tick.hud || !tick.wak || !tick.input) return;
    const PlayerControlState& control = tick.frame.control;
    WindowInput& w = *tick.input;
    // The request is moved into the frame state and then cleared, so one press counts for one run
    // of this pass. flask_actions_pass reads the same copy to learn of the press.
    tick.frame.inventory.q_pressed = w.q_request;
    w.q_request = false;
    InventoryInputs in;
    in.frame = tick.frame.clock.tick;
    in.automated = tick.options.automated();
    in.controllable = control.active;
    in.polymorphed = control.polymorphed;
    in.brush_mode = control.brush_mode;
    in.open = control.inventory_open;
    in.window_width = tick.view.out_w;
    in.mouse_x = w.mouse_x;
    in.mouse_y = w.mouse_y;
    in.mouse_moved = w.mouse_moved;
    in.left_held = w.left_held;
    in.left_presses = w.left_presses;
    in.left_releases = w.left_releases;
    in.right_held = w.right_held;
    in.q_pressed = tick.frame.inventory.q_pressed;
    // The callback may be unset, so it is tested before the call; shift then counts as not held.
    in.shift = tick.frame.key_source.key_held && tick.frame.key_source.key_held(vk::Shift);
    in.player = ent.world->player;
    if (tick.ctrl) {
        in.player_x = tick.ctrl[kCtrlPlayerX];
        in.player_y = tick.ctrl[kCtrlPlayerY];
    }
    // mouse_world is set only for a known aim and is in world cells: aim 40 in a view at 1000
    // gives 1040. mouse_x and mouse_y above are passed on as the window input has them.
    if (control.aim_x >= 0)
        in.mouse_world = std::pair<double, double>{control.aim_x + tick.view.view_x, control.aim_y + tick.view.view_y};
    in.edit_everywhere = core_switches().edit_wands;
    in.throw_wand_at = core_switches().throw_wand;
    in.log = behaviour_switches().inventory_log;

    InventoryServices services;
    // The sound callback refers to the local inputs and the tick, so the services are good only
    // until this pass returns. The position is read when the sound plays.
    if (tick.audio)
        services.play_sound = [&tick, &in](std::string_view event) {
            tick.audio->client.play_event(event, float(in.player_x), float(in.player_y), 1.0f);
        };
    services.release_item = ent.release_item_to_world;
    if (SpriteAnimations* animations = ent.animations.get())
        services.fire_animation_events = [animations, &world = *ent.world](int entity, const std::string& name) {
            fire_animation_events(*animations, world, entity, 0, name);
        };
    // The frame number is copied but the entity state is held by reference, so the log shows the
    // items as they are when run_inventory_screen calls it.
    services.log_released_items = [&ent, frame = in.frame] { log_released_items(ent, frame); };

    ItemImages items = bound_item_images(*tick.hud, ent, player, tick.materials, *tick.wak);
    InventoryScreenState& screen = tick.frame.inventory.screen;
    // Both selected slots are passed straight from the player state, the same fields that
    // held_slots_pass hands to select_held_slot.
    run_inventory_screen(screen, items, *player.inventory, player.selected_wand_slot, player.selected_item_slot, in,
                         services);
    std::vector<UiHitRect>& hits = tick.frame.ui_hits.inventory;
    // The list is rebuilt after the screen has run, so it matches the rectangles of this tick.
    // Without the clear, those of earlier ticks would pile up; a screen without rectangles leaves
    // the list empty. An early return above keeps the previous list.
    hits.clear();
    for (const InventoryHitRect& r : screen.rects) hits.push_back({r.x, r.y, r.w, r.h});
}

}  // namespace kr

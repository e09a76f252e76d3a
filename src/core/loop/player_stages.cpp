/*
 * Turns the frame's window input and read-backs into the player's actions. The control stage
 * collects flags, inputs and output targets, runs the player control over them, then applies the
 * events it returns and lets a due kick land. The brush stage comes after the camera, because it
 * works with the view the camera has settled, and leaves its stroke in the frame state. Both
 * stages read the text field flag from the process-wide window context, not from their arguments.
 */
#include "core/loop/player_stages.h"

#include <span>

#include "audio/audio_client.h"
#include "behaviours/behaviour_switches.h"
#include "behaviours/item_pick_up_rules.h"
#include "core/loop/engine_state.h"
#include "core/loop/window_input.h"
#include "core/stages/brush.h"
#include "core/stages/player_kick.h"
#include "core/startup/core_switches.h"
#include "entities/entity_state.h"
#include "entities/gpu_slots.h"
#include "gpu/read_backs.h"
#include "ui/sprite_animations.h"

namespace kr {

namespace {

// The kick armed kKickHitDelay ticks ago lands on a tick of the game.
void kick_stage(FrameState& f, EntityWorldState& ent, const ViewState& view, const WindowInput& in,
                RigidBodyTable* bodies) {
    // A held tick returns here without touching `kick_frame`, so an armed kick is not lost by this
    // stage.
    if (f.clock.no_game_step || !ent.world) return;
    KickTargets targets{*ent.world, ent.gpu_slots.get(), bodies, ent.hotspots.get(), ent.npc_held_items};
    if (ItemRules* rules = ent.item_rules.get())
        targets.drop_held_item = [rules](int npc, float x, float y) { npc_drop_held_item(*rules, npc, x, y); };
    // The pointer becomes a world cell by undoing crop and scale and adding the view origin: mouse
    // 200, crop 40, scale 4 and view 1000 give (200 + 40) / 4 + 1000 = 1060.
    const KickAim aim{f.control.mouse_known, window_to_cell(view.crop_x, view.scale, in.mouse_x) + view.view_x,
                      window_to_cell(view.crop_y, view.scale, in.mouse_y) + view.view_y};
    land_player_kick(ent.creatures.kick_frame, f.clock.tick, aim, targets, behaviour_switches().ai_log);
}

}  // namespace

void player_control_stage(FrameState& f, EntityWorldState& ent, const ViewState& view, const RunOptions& options,
                          const MaterialTable& materials, uint32_t* ctrl, WindowInput& in, const ReadBacks& reads,
                          AudioClient& audio, RigidBodyTable* bodies) {
    // KR_KICKAT: an automated run presses F on that tick.
    if (options.automated() && !f.clock.no_game_step && core_switches().kick_at == f.clock.tick)
        in.kick_request = true;
    ControlFlags flags;
    flags.castprobe = options.castprobe;
    flags.player_present = ent.player_present;
    flags.free_camera = view.camera.free_camera;
    flags.automated = options.automated();
    flags.held = f.clock.no_game_step;
    flags.polymorphed = ent.polymorph.player.active;
    flags.text_focus = window_proc_context().text_field_active;
    flags.panel_open = window_proc_context().panel_open;
    // `joined()` returns a view of a list that it rebuilds on each call, so these inputs hold only
    // until the next call.
    const ControlInputs inputs{
        flags, f.clock.tick, f.key_source, {view.scale, view.crop_x, view.crop_y}, reads, materials, f.ui_hits.joined()};
    // `ctrl` must point to at least kCtrlWords words, as the span takes that length unchecked. The
    // members left empty here are filled in below.
    ControlTargets out{
        in, std::span<uint32_t, kCtrlWords>(ctrl, kCtrlWords), f.cell_edits, ent.world.get(), {}, ent.slots, {}, {}};
    if (ent.gpu_slots) {
        GpuSlots& slots = *ent.gpu_slots;
        out.ents = slots.ents;
        out.upload_ent = [&slots](int slot, size_t offset, size_t len) { upload_host_ent(slots, slot, offset, len); };
    }
    // The entity in slot 0 is looked up when the animation fires, not now, and without a range
    // check, so the slot list must have an entry by then.
    if (ent.animations && ent.world)
        out.sinks.kick_animation = [&animations = *ent.animations, &world = *ent.world, &ent] {
            fire_animation_events(animations, world, ent.slot_entities[0], 0, "kick");
        };
    out.sinks.play_sound = [&audio](std::string_view event, float x, float y, float volume) {
        audio.play_event(event, x, y, volume);
    };
    out.sinks.polymorph_attack = [&f] { f.inventory.attack_pressed = true; };
    const ControlEvents events = run_player_control(f.control, inputs, out);
    // Toggling the inventory drops a drag in progress, so none carries over to the next opening.
    if (events.inventory_toggled) f.inventory.screen.drag = {};
    // Stores the tick of the hit, not of the key press: with a delay of 3, a kick on tick 100 is
    // stored as 103.
    if (events.kick_hit_due) ent.creatures.kick_frame = f.clock.tick + kKickHitDelay;
    // Runs on each call, not just after a new kick, since the hit falls due ticks after the press.
    kick_stage(f, ent, view, in, bodies);
}

void brush_and_arena_stage(Engine& e, const WindowInput& in, const ReadBacks& reads) {
    FrameState& f = e.frame;
    BrushInput brush;
    brush.mouse_x = in.mouse_x;
    brush.mouse_y = in.mouse_y;
    brush.left_held = in.left_held;
    brush.right_held = in.right_held;
    brush.radius = in.brush_size;
    brush.held = f.clock.no_game_step;
    brush.text_focus = window_proc_context().text_field_active;
    brush.brush_mode = f.control.brush_mode;
    brush.player_present = e.entities.player_present;
    brush.free_camera = e.view.camera.free_camera;
    brush.automated = e.options.automated();
    brush.crop_x = e.view.crop_x;
    brush.crop_y = e.view.crop_y;
    brush.pixels_per_cell = e.view.scale;
    // The slot counts from 0, so key 5 asks the palette for slot 4.
    brush.material = brush_palette_material(e.materials.brush_palette, in.number_key_slot);
    f.brush = brush_stroke(brush);

    ArenaFrame arena;
    arena.frame = f.clock.tick;
    arena.held = f.clock.no_game_step;
    arena.castprobe = e.options.castprobe;
    arena.spawn_x = int(e.options.spawn_x);
    arena.spawn_y = int(e.options.spawn_y);
    arena.world = e.entities.world.get();
    // Without an entity read-back the record view keeps its default; with one, the raw bytes are
    // viewed in place as `entity_slots` records and not copied.
    if (reads.entities) arena.records = {reinterpret_cast<const EntityState*>(reads.entities), reads.entity_slots};
    run_arena_props(f.arena, arena);
}

}  // namespace kr

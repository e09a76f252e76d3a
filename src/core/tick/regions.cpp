// The tick's regions row: KR_HOP's hop through the engine's teleport, then the
// world's region step for the player and the view.
#include "behaviours/behaviour_switches.h"
#include "behaviours/parking.h"
#include "bodies/physics_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/stages/world_streaming.h"
#include "core/startup/core_switches.h"
#include "core/startup/run_options.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "gpu/ctrl_record.h"
#include "world/region_step.h"

namespace kr {

// Moves the player by the test hop if one is due, then describes the world and the frame to
// run_region_step, which streams regions and spawns and can park or wake entities through the
// callbacks given here. The hop goes first because the player position for the step is read from
// the control record afterwards. The times the step returns are kept in the world state.
void regions_pass(TickContext& t) {
    if (!t.entities.world || !t.entities.gpu_slots || !t.entities.player_present || !t.world.area_gen) return;
    const CoreSwitches& sw = core_switches();
    run_region_hop(t.frame.clock.tick, sw.hop, sw.hop_back, t.ctrl[kCtrlPlayerX], t.ctrl[kCtrlPlayerY],
                   [&t](double x, double y) {
                       teleport_player(t.world, {t.view, t.frame.sim, t.ctrl, t.entities.world.get()}, x, y);
                   });

    SpawnWorld world;
    world.entities = t.entities.world.get();
    world.archive = t.wak;
    world.biome_map = &t.world.area_gen->biome_map();
    world.seed = t.options.world_seed;
    world.player = t.entities.world->player;
    // Asked per entity, with the slot tables and the last read-back, so the region step needs no
    // knowledge of GPU slots.
    world.gpu_parkable = [&t](const EntityRecord& e) {
        return gpu_slot_parkable(t.entities.slots, t.entities.slot_entities, t.reads, e);
    };
    // Parking and waking, each calling itself for the children through the same callable.
    ParkingWorld parking{.slots = *t.entities.gpu_slots,
                         .bodies = t.physics ? t.physics->table.get() : nullptr,
                         .player = world.player,
                         .log = behaviour_switches().park_log};
    // Copied while recurse is still unset, so that parking and waking can each get their own.
    ParkingWorld waking = parking;
    world.park_entity = [&t, &parking](int id) { park_entity(t.entities.parking, parking, id); };
    world.wake_entity = [&t, &waking](int id) { wake_entity(t.entities.parking, waking, id); };
    world.parked_ids = [&t] { return parked_ids(t.entities.parking); };
    // The callbacks above hold references to parking and waking, so they see the recurse set here
    // although it comes later. Capturing copies instead would leave recurse empty and the children
    // untouched. Both objects must live until the region step is done.
    parking.recurse = world.park_entity;
    waking.recurse = world.wake_entity;
    RegionStepFrame f;
    f.frame = t.frame.clock.tick;
    f.player_x = t.ctrl[kCtrlPlayerX];  // after the hop
    f.player_y = t.ctrl[kCtrlPlayerY];
    f.view_x = t.view.view_x;
    f.view_y = t.view.view_y;
    f.scroll_x = t.view.camera_move.shift_x;
    f.scroll_y = t.view.camera_move.shift_y;
    f.free_camera = t.view.camera.free_camera;
    f.automated = t.options.automated();
    f.look_ahead = sw.region;
    f.tile_log = sw.tile_log;
    t.world.region_times = run_region_step(t.world.streaming, t.world.spawns, world, f);
}

}  // namespace kr

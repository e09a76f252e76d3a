/*
 * Binds the streaming code's callbacks to the engine's state. attach_region_hooks stores closures
 * in the streaming state; each region switch then builds a fresh RegionSwitchHooks and passes it
 * to switch_region. The closures hold references to the world, the frame, the GPU context and the
 * mapped buffers, so these must outlive them. A teleport gets a separate hook set, made on
 * request, with the player's move added to it.
 */
#include "core/glue/region_hooks.h"

#include <chrono>

#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/recording/area_pool_uploads.h"
#include "entities/entity_runtime.h"
#include "gpu/ctrl_record.h"
#include "gpu/gpu_buffers.h"
#include "gpu/gpu_context.h"
#include "world/region_plan_task.h"
#include "world/region_table.h"

namespace kr {

namespace {

// Where a teleport puts the player: its control-block position, the camera
// and the view, and its entity record; the view jumps, so the whole window
// is generated again.
void move_player(const TeleportTargets& t, double x, double y) {
    // The control block takes the position narrowed to float; the camera call and the entity
    // record are given the doubles.
    t.ctrl[kCtrlPlayerX] = float(x);
    t.ctrl[kCtrlPlayerY] = float(y);
    move_camera_with_teleport(t.view.camera, x, y, t.view.view_x, t.view.view_y);
    t.sim.regenerate = true;
    if (!t.entities) return;
    if (EntityRecord* player = t.entities->find_entity(t.entities->player)) {
        player->x = x;
        player->y = y;
    }
}

}  // namespace

TeleportHooks teleport_hooks_over(WorldState& world, const TeleportTargets& targets) {
    TeleportHooks hooks = teleport_hooks(*world.area_gen, *world.residency);
    // Captured by reference: the caller's targets must live as long as the returned hooks.
    hooks.move_player = [&targets](double px, double py) { move_player(targets, px, py); };
    return hooks;
}

void attach_region_hooks(WorldState& world, FrameState& frame, GpuContext& g, const MappedBuffers& mapped,
                         EntityRuntime* entities) {
    world.streaming.upload_areas = area_pool_sink(g);
    // Packing a region takes a while; that time must not turn into catch-up ticks.
    world.streaming.reset_clock = [&frame] {
        frame.last_time = std::chrono::steady_clock::now();
        // Time already banked would still run as ticks if only last_time were reset.
        frame.clock.accumulator = 0;
    };
    world.streaming.region_switch_hook = [&world, &frame, &g, &mapped, entities](RegionData& data, int tx, int ty) {
        RegionSwitchHooks hooks;
        hooks.upload_table = [&g](const std::vector<uint32_t>& words) {
            check_region_table_upload(words.size(), g.tileMap.size);
            g.upload_whole(g.tileMap, words.data(), words.size() * 4);
        };
        hooks.view_readback = [&frame, &mapped](int& vx, int& vy) -> const int32_t* {
            // Before the first cell read-back the result is null and vx and vy stay untouched.
            if (!frame.sim.cells_read) return nullptr;
            vx = frame.sim.readback_x;
            vy = frame.sim.readback_y;
            return static_cast<const int32_t*>(mapped.cellsReadPtr);
        };
        hooks.store = &world.store;
        // Without an entity runtime queue_spawns stays unset.
        if (entities)
            hooks.queue_spawns = [&world](const std::string& key, const std::vector<SpawnEntry>& list) {
                queue_deferred_spawns(world.spawns, key, list);
            };
        return switch_region(world.streaming, hooks, data, tx, ty);
    };
}

}  // namespace kr

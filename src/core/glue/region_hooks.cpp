#include "core/glue/region_hooks.h"

#include <chrono>

#include "core/loop/frame_state.h"
#include "core/loop/world_state.h"
#include "core/recording/area_pool_uploads.h"
#include "gpu/gpu_buffers.h"
#include "gpu/gpu_context.h"
#include "world/region_table.h"

namespace kr {

void attach_region_hooks(WorldState& world, FrameState& frame, GpuContext& g, const MappedBuffers& mapped,
                         EntityRuntime* entities) {
    world.streaming.upload_areas = area_pool_sink(g);
    // Packing a region takes a while; that time must not turn into catch-up ticks.
    world.streaming.reset_clock = [&frame] {
        frame.last_time = std::chrono::steady_clock::now();
        frame.clock.accumulator = 0;
    };
    world.streaming.region_switch_hook = [&world, &frame, &g, &mapped, entities](RegionData& data, int tx, int ty) {
        RegionSwitchHooks hooks;
        hooks.upload_table = [&g](const std::vector<uint32_t>& words) {
            check_region_table_upload(words.size(), g.tileMap.size);
            g.upload_whole(g.tileMap, words.data(), words.size() * 4);
        };
        hooks.view_readback = [&frame, &mapped](int& vx, int& vy) -> const int32_t* {
            if (!frame.sim.cells_read) return nullptr;
            vx = frame.sim.readback_x;
            vy = frame.sim.readback_y;
            return static_cast<const int32_t*>(mapped.cellsReadPtr);
        };
        hooks.store = &world.store;
        if (entities)
            hooks.queue_spawns = [&world](const std::string& key, const std::vector<SpawnEntry>& list) {
                queue_deferred_spawns(world.spawns, key, list);
            };
        return switch_region(world.streaming, hooks, data, tx, ty);
    };
}

}  // namespace kr

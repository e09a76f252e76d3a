#include "world/region_step.h"

#include <chrono>
#include <cstdio>
#include <limits>

#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "gpu/entity_table.h"
#include "world/deferred_spawns.h"
#include "world/region_streaming.h"

namespace kr {

namespace {

constexpr int kTileScriptBudget = 12;
constexpr int kAsyncTestEvery = 40;
constexpr int kAsyncTestPhase = 5;
constexpr double kHopCells = 512;

}  // namespace

std::optional<double> hop_distance(int frame, int every, bool back) {
    if (every <= 0 || frame <= 0 || frame % every != 0) return std::nullopt;
    if (!back) return kHopCells;
    return (frame / every) % 2 == 0 ? -kHopCells : kHopCells;
}

void run_region_hop(int frame, int every, bool back, float player_x, float player_y,
                    const std::function<void(double x, double y)>& teleport) {
    const std::optional<double> d = hop_distance(frame, every, back);
    if (!d) return;
    const auto start = std::chrono::steady_clock::now();
    const double x = player_x + *d;
    teleport(x, player_y);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("hop to x %.0f took %.0f ms%c", x, ms, '\n');
}

bool gpu_slot_parkable(uint32_t slots, const std::vector<int>& slot_entities, const ReadBacks& reads,
                       const EntityRecord& e) {
    const int slot = e.gpu_slot;
    if (slot < 1 || slot >= int(kEntitySlots) || uint32_t(slot) >= slots || uint32_t(slot) >= reads.entity_slots)
        return false;
    if (slot_entities[size_t(slot)] != e.id || !reads.entities) return false;
    const EntityState& rec = reinterpret_cast<const EntityState*>(reads.entities)[slot];
    const EntityKind kind = EntityKind(rec.st.x);
    const bool kind_ok = kind == EntityKind::walker || kind == EntityKind::flyer || kind == EntityKind::body;
    return kind_ok && (rec.st.w & ent_flag::freed) == 0;
}

RegionStepTimes run_region_step(RegionStreaming& s, DeferredSpawns& spawns, const SpawnWorld& world,
                                const RegionStepFrame& f) {
    RegionStepTimes times;
    const auto start = std::chrono::steady_clock::now();
    poll_region_plan(s);
    const auto polled = std::chrono::steady_clock::now();
    times.region_step_ms = std::chrono::duration<double, std::milli>(polled - start).count();

    SpawnTick tick;
    tick.current_tile[0] = s.current_tile[0];
    tick.current_tile[1] = s.current_tile[1];
    tick.view_x = f.view_x;
    tick.view_y = f.view_y;
    tick.player_x = f.player_x;
    tick.player_y = f.player_y;
    tick.frame = f.frame;
    tick.region_changed = s.region_changed;
    tick.region_table = &s.current_table;
    tick.log = f.tile_log;
    // In play a tick's spawns also stop at a few milliseconds; an automated run's stop at their count alone,
    // so that how busy the machine is cannot decide the tick an entity arrives in, nor the run's result.
    if (f.automated) tick.spawn_millis = std::numeric_limits<double>::infinity();
    run_tile_spawn_scripts(spawns, world, tick, kTileScriptBudget);
    times.spawns_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - polled).count();
    s.region_changed = false;

    // The tile right of the current one: the requested tile reads -1000 once
    // its plan is applied, so it cannot be the base.
    if (s.async_test && f.frame % kAsyncTestEvery == kAsyncTestPhase) {
        request_region(s, s.current_tile[0] + 1, s.current_tile[1], 0, 0);
        std::printf("requested the areas around tile (%d,%d) at frame %d%c", s.requested_tile[0], s.requested_tile[1],
                    f.frame, '\n');
    }

    // The player's GPU velocity is not read back yet, so the point ahead is
    // the player itself outside automated runs.
    if (f.automated && !f.look_ahead && !f.free_camera) return times;
    LookAhead ahead;
    ahead.free_camera = f.free_camera;
    ahead.automated = f.automated;
    ahead.player_x = tick.player_x;
    ahead.player_y = tick.player_y;
    ahead.view_x = f.view_x;
    ahead.view_y = f.view_y;
    ahead.scroll_x = f.scroll_x;
    ahead.scroll_y = f.scroll_y;
    request_look_ahead(s, ahead);
    return times;
}

}  // namespace kr

#include "core/tick/regions.h"

#include <chrono>
#include <cstdio>

#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/stages/world_streaming.h"
#include "core/startup/core_switches.h"
#include "core/startup/run_options.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "gpu/ctrl_record.h"

namespace kr {

namespace {

constexpr int kTileScriptBudget = 12;
constexpr int kAsyncTestEvery = 40;
constexpr int kAsyncTestPhase = 5;
constexpr double kHopCells = 512;

void hop_if_due(TickContext& t, float player_x, float player_y) {
    const CoreSwitches& sw = core_switches();
    const std::optional<double> d = hop_distance(t.frame.clock.tick, sw.hop, sw.hop_back);
    if (!d) return;
    const auto start = std::chrono::steady_clock::now();
    const double x = player_x + *d;
    teleport_player(t.world, {t.view, t.frame.sim, t.ctrl, t.entities.world.get()}, x, player_y);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("hop to x %.0f took %.0f ms%c", x, ms, '\n');
}

// A slot that names the entity and holds a live creature or body record.
bool gpu_slot_parkable(const EntityWorldState& ent, const ReadBacks& reads, const EntityRecord& e) {
    const int slot = e.gpu_slot;
    if (slot < 1 || slot >= int(kEntitySlots) || uint32_t(slot) >= ent.slots || uint32_t(slot) >= reads.entity_slots)
        return false;
    if (ent.slot_entities[size_t(slot)] != e.id || !reads.entities) return false;
    const EntityState& rec = reinterpret_cast<const EntityState*>(reads.entities)[slot];
    const EntityKind kind = EntityKind(rec.st.x);
    const bool kind_ok = kind == EntityKind::walker || kind == EntityKind::flyer || kind == EntityKind::body;
    return kind_ok && (rec.st.w & ent_flag::freed) == 0;
}

}  // namespace

std::optional<double> hop_distance(int frame, int every, bool back) {
    if (every <= 0 || frame <= 0 || frame % every != 0) return std::nullopt;
    if (!back) return kHopCells;
    return (frame / every) % 2 == 0 ? -kHopCells : kHopCells;
}

void regions_pass(TickContext& t) {
    if (!t.entities.world || !t.entities.player_present || !t.world.area_gen) return;
    RegionStreaming& s = t.world.streaming;
    hop_if_due(t, t.ctrl[kCtrlPlayerX], t.ctrl[kCtrlPlayerY]);
    poll_region_plan(s);

    SpawnWorld world;
    world.entities = t.entities.world.get();
    world.archive = t.wak;
    world.biome_map = &t.world.area_gen->biome_map();
    world.seed = t.options.world_seed;
    world.gpu_parkable = [&t](const EntityRecord& e) { return gpu_slot_parkable(t.entities, t.reads, e); };
    SpawnTick tick;
    tick.current_tile[0] = s.current_tile[0];
    tick.current_tile[1] = s.current_tile[1];
    tick.view_x = t.view.view_x;
    tick.view_y = t.view.view_y;
    tick.player_x = t.ctrl[kCtrlPlayerX];
    tick.player_y = t.ctrl[kCtrlPlayerY];
    tick.frame = t.frame.clock.tick;
    tick.region_changed = s.region_changed;
    tick.region_table = &s.current_table;
    tick.log = core_switches().tile_log;
    run_tile_spawn_scripts(t.world.spawns, world, tick, kTileScriptBudget);
    s.region_changed = false;

    // The tile right of the current one: the requested tile reads -1000 once
    // its plan is applied, so it cannot be the base.
    if (s.async_test && t.frame.clock.tick % kAsyncTestEvery == kAsyncTestPhase) {
        request_region(s, s.current_tile[0] + 1, s.current_tile[1], 0, 0);
        std::printf("requested the areas around tile (%d,%d) at frame %d%c", s.requested_tile[0], s.requested_tile[1],
                    t.frame.clock.tick, '\n');
    }

    // The player's GPU velocity is not read back yet, so the point ahead is
    // the player itself outside automated runs.
    if (t.options.automated() && !core_switches().region && !t.view.camera.free_camera) return;
    LookAhead ahead;
    ahead.free_camera = t.view.camera.free_camera;
    ahead.automated = t.options.automated();
    ahead.player_x = tick.player_x;
    ahead.player_y = tick.player_y;
    ahead.view_x = t.view.view_x;
    ahead.view_y = t.view.view_y;
    ahead.scroll_x = t.view.camera_move.shift_x;
    ahead.scroll_y = t.view.camera_move.shift_y;
    request_look_ahead(s, ahead);
}

}  // namespace kr

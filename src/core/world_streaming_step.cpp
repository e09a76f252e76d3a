/*
 * Ties region streaming to the engine's buffers, world store and spawns. attach_region_switch
 * installs the hook through which a switch uploads its tile table, reads cells back and queues
 * spawns; the engine must outlive that hook. Separately, a pending strip of scrolled-out cells is
 * copied to the store, and the region step polls the plan, runs the tile spawn scripts and then
 * asks for the region ahead.
 */
#include "core/world_streaming_step.h"

#include <cstdlib>

#include "core/engine_state.h"
#include "entities/entity_runtime.h"
#include "gpu/ctrl_record.h"
#include "world/region_table.h"

namespace kr {

namespace {

constexpr int kTileScriptBudget = 12;

}  // namespace

void attach_region_switch(Engine& e) {
    e.world_store.generated_world = true;
    e.world_store.region_table = &e.streaming.current_table;
    // The inner hooks are rebuilt at each switch, so the test for an entity world below sees the
    // engine as it is then, not as it was at attachment.
    e.streaming.region_switch_hook = [&e](RegionData& data, int tx, int ty) {
        RegionSwitchHooks hooks;
        hooks.upload_table = [&e](const std::vector<uint32_t>& words) {
            check_region_table_upload(words.size(), e.g->tileMap.size);
            e.g->upload_whole(e.g->tileMap, words.data(), words.size() * 4);
        };
        hooks.view_readback = [&e](int& vx, int& vy) -> const int32_t* {
            // Null tells the switch that no cells have been read back; vx and vy are then left
            // alone.
            if (!e.sim_frame.cells_read) return nullptr;
            vx = e.sim_frame.readback_x;
            vy = e.sim_frame.readback_y;
            return static_cast<const int32_t*>(e.mapped.cellsReadPtr);
        };
        hooks.store = &e.world_store;
        if (e.entity_world)
            hooks.queue_spawns = [&e](const std::string& key, const std::vector<SpawnEntry>& list) {
                queue_deferred_spawns(e.spawns, key, list);
            };
        return switch_region(e.streaming, hooks, data, tx, ty);
    };
}

void store_leaving_cells(Engine& e) {
    StripPending& strip = e.sim_frame.strip;
    if (!strip.pending) return;
    static const bool no_store = std::getenv("KR_NO_STORE") != nullptr;
    if (!no_store)
        store_strip_cells(e.world_store, static_cast<const int32_t*>(e.mapped.stripPtr), strip.view_x, strip.view_y,
                          strip.shift_x, strip.shift_y);
    // Cleared even when KR_NO_STORE is set, so a pending strip is handled once.
    strip.pending = false;
}

void run_region_step(Engine& e) {
    if (!e.entity_world || !e.player_present || !e.area_gen) return;
    RegionStreaming& s = e.streaming;
    // Polled before the tile and the change flag are copied, so whatever it alters in them counts
    // for this step's spawns.
    poll_region_plan(s);

    const auto* ctrl = static_cast<const float*>(e.mapped.ctrlPtr);
    SpawnWorld world;
    world.entities = e.entity_world.get();
    world.archive = e.wak.get();
    world.biome_map = &e.area_gen->biome_map();
    world.seed = e.options.world_seed;
    SpawnTick tick;
    tick.current_tile[0] = s.current_tile[0];
    tick.current_tile[1] = s.current_tile[1];
    tick.view_x = e.view_x;
    tick.view_y = e.view_y;
    tick.player_x = ctrl[kCtrlPlayerX];
    tick.player_y = ctrl[kCtrlPlayerY];
    tick.frame = e.clock.tick;
    tick.region_changed = s.region_changed;
    tick.region_table = &s.current_table;
    run_tile_spawn_scripts(e.spawns, world, tick, kTileScriptBudget);
    // Cleared after the scripts were given the flag and before the early return below, so one
    // change reaches one step in automated runs too.
    s.region_changed = false;

    // The player's GPU velocity is not read back yet, so the point ahead is
    // the player itself outside automated runs.
    static const bool region_env = std::getenv("KR_REGION") != nullptr;
    if (e.options.automated() && !region_env) return;
    LookAhead ahead;
    ahead.automated = e.options.automated();
    ahead.player_x = tick.player_x;
    ahead.player_y = tick.player_y;
    ahead.view_x = e.view_x;
    ahead.view_y = e.view_y;
    request_look_ahead(s, ahead);
}

}  // namespace kr

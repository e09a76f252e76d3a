/*
 * Keeps the generated world consistent around a moving view, with all state held in the shared
 * Engine. Cells that scroll out go into the world store, and stored cells return through the
 * restore overlay. The store stage empties that overlay, so it has to run before
 * restore_stored_cells fills it in the same frame. On a tick, a due hop comes first, then the
 * region plan, the tile spawns and the request for the region ahead. The callbacks from
 * attach_region_switch connect a region switch to the engine's buffers.
 */
#include "core/world_streaming_step.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/engine_state.h"
#include "entities/entity_runtime.h"
#include "gpu/ctrl_record.h"
#include "world/region_plan_task.h"
#include "world/region_table.h"

namespace kr {

namespace {

constexpr int kTileScriptBudget = 12;
constexpr int kWindowReportEvery = 30;
constexpr int kAsyncTestEvery = 40;
// The remainder at which the test request fires: with 40 and 5 the ticks are 5, 45, 85 and so on.
constexpr int kAsyncTestPhase = 5;
constexpr double kHopCells = 512;

int env_int(const char* name)
{
    // A value that does not start with a number gives 0, the same as an unset variable, so such a
    // KR_HOP means no hops.
    const char* text = std::getenv(name);
    return text ? std::atoi(text) : 0;
}

// Where a teleport puts the player: its control-block position, the camera
// and the view, and its entity record; the view jumps, so the whole window
// is generated again.
void move_player(Engine& e, double x, double y)
{
    auto* ctrl = static_cast<float*>(e.mapped.ctrlPtr);
    // The control record holds floats, while the entity record below keeps the full double
    // position.
    ctrl[kCtrlPlayerX] = float(x);
    ctrl[kCtrlPlayerY] = float(y);
    move_camera_with_teleport(e.camera, x, y, e.view_x, e.view_y);
    // Makes restore_stored_cells take its whole-window branch instead of the scrolled-strip one.
    e.sim_frame.regenerate = true;
    if (!e.entity_world) return;
    if (EntityRecord* player = e.entity_world->find_entity(e.entity_world->player)) {
        player->x = x;
        player->y = y;
    }
}

// The hop changes x only. The teleport finishes before the second clock reading, so the printed
// time covers the whole synchronous switch.
void hop_if_due(Engine& e, float player_x, float player_y)
{
    static const int every = env_int("KR_HOP");
    static const bool back = std::getenv("KR_HOPBACK") != nullptr;
    const std::optional<double> d = hop_distance(e.clock.tick, every, back);
    if (!d) return;
    const auto start = std::chrono::steady_clock::now();
    const double x = player_x + *d;
    teleport_player(e, x, player_y);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("hop to x %.0f took %.0f ms%c", x, ms, '\n');
}

}  // namespace

std::optional<double> hop_distance(int frame, int every, bool back)
{
    // The test of every comes first because a zero would divide by zero in the remainder.
    if (every <= 0 || frame <= 0 || frame % every != 0) return std::nullopt;
    if (!back) return kHopCells;
    // With every = 100, frame 100 is multiple 1 and gives +512, frame 200 is multiple 2 and gives
    // -512, so each pair of hops cancels out.
    return (frame / every) % 2 == 0 ? -kHopCells : kHopCells;
}

// The callbacks capture the engine by reference, so it must stay at its address for as long as
// they can be called.
void attach_region_switch(Engine& e) {
    e.streaming.async_test = std::getenv("KR_ASYNCTEST") != nullptr;
    e.streaming.frame_stat = std::getenv("KR_FRAMESTAT") != nullptr;
    // Packing a region takes a while; that time must not turn into catch-up ticks.
    e.streaming.reset_clock = [&e] {
        // Both are needed: the new last_time drops the time that has just passed, and the zero
        // accumulator drops what was already saved up for ticks.
        e.last_time = std::chrono::steady_clock::now();
        e.clock.accumulator = 0;
    };
    e.world_store.generated_world = true;
    // The store gets the address of the member, so a table assigned to current_table later is seen
    // without attaching again.
    e.world_store.region_table = &e.streaming.current_table;
    e.streaming.region_switch_hook = [&e](RegionData& data, int tx, int ty) {
        RegionSwitchHooks hooks;
        hooks.upload_table = [&e](const std::vector<uint32_t>& words) {
            check_region_table_upload(words.size(), e.g->tileMap.size);
            // The size check before this line takes a count of 32-bit words; the upload takes
            // bytes, hence the factor 4.
            e.g->upload_whole(e.g->tileMap, words.data(), words.size() * 4);
        };
        hooks.view_readback = [&e](int& vx, int& vy) -> const int32_t* {
            // Without a finished read-back the result is null and vx and vy stay untouched.
            // Otherwise they get the origin recorded with the read-back, which can differ from the
            // current view.
            if (!e.sim_frame.cells_read) return nullptr;
            vx = e.sim_frame.readback_x;
            vy = e.sim_frame.readback_y;
            return static_cast<const int32_t*>(e.mapped.cellsReadPtr);
        };
        hooks.store = &e.world_store;
        // Tested at each switch, not when attaching, so an entity world created in between is
        // picked up. Without one, queue_spawns stays empty.
        if (e.entity_world)
            hooks.queue_spawns = [&e](const std::string& key, const std::vector<SpawnEntry>& list) {
                queue_deferred_spawns(e.spawns, key, list);
            };
        return switch_region(e.streaming, hooks, data, tx, ty);
    };
}

void teleport_player(Engine& e, double x, double y)
{
    // Without an area generator or residency nothing moves, not even the camera.
    if (!e.area_gen || !e.residency) return;
    TeleportHooks hooks = teleport_hooks(*e.area_gen, *e.residency);
    hooks.move_player = [&e](double px, double py) { move_player(e, px, py); };
    teleport_to(e.streaming, hooks, x, y);
}

void run_world_store_stage(Engine& e) {
    if (!e.options.castprobe) return;
    StripPending& strip = e.sim_frame.strip;
    static const bool no_store = std::getenv("KR_NO_STORE") != nullptr;
    if (strip.pending && !no_store) {
        // The strip is addressed by the view and shift recorded with it, not by the engine's
        // current view.
        store_strip_cells(e.world_store, static_cast<const int32_t*>(e.mapped.stripPtr), strip.view_x, strip.view_y,
                          strip.shift_x, strip.shift_y);
        release_strip_slots(e.far, strip.view_x, strip.view_y, strip.shift_x, strip.shift_y);
    }
    // Cleared even when KR_NO_STORE skipped the strip, so each strip is handled in one frame at
    // most.
    strip.pending = false;
    settle_far_readbacks(e.far, e.world_store, e.view_x, e.view_y);
    reset_restore_overlay(e.restore);
}

void report_window_tiles(Engine& e) {
    if (!e.options.castprobe || !e.area_gen || e.clock.tick % kWindowReportEvery != 0) return;
    const BiomeMap& map = e.area_gen->biome_map();
    report_unloaded_tiles(e.window_report, e.streaming.current_table, e.view_x, e.view_y,
                          [&map](int tx, int ty) { return map.biome_at(tx, ty) != nullptr; });
}

void restore_stored_cells(Engine& e, int shift_x, int shift_y) {
    if (!e.options.castprobe || !e.restore.words || e.world_store.chunks.empty()) return;
    // A regenerated window wins over any shift, as its cells are all new. A view that neither
    // jumped nor scrolled restores nothing.
    if (e.sim_frame.regenerate)
        restore_window(e.restore, e.world_store.chunks, e.view_x, e.view_y);
    else if (shift_x != 0 || shift_y != 0)
        restore_scrolled(e.restore, e.world_store.chunks, e.view_x, e.view_y, shift_x, shift_y);
}

void run_region_step(Engine& e) {
    if (!e.entity_world || !e.player_present || !e.area_gen) return;
    RegionStreaming& s = e.streaming;
    // Points into the mapped record that move_player writes, so the position read into the tick
    // below is already the one after a hop.
    const auto* ctrl = static_cast<const float*>(e.mapped.ctrlPtr);
    hop_if_due(e, ctrl[kCtrlPlayerX], ctrl[kCtrlPlayerY]);
    // Comes before the tick is filled, so that whatever the poll changes in the streaming state
    // reaches the spawn scripts in this same step.
    poll_region_plan(s);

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
    // Cleared only after the scripts received the flag; clearing it earlier would hide the change
    // from them.
    s.region_changed = false;

    // The tile right of the current one: the requested tile reads -1000 once
    // its plan is applied, so it cannot be the base.
    if (s.async_test && e.clock.tick % kAsyncTestEvery == kAsyncTestPhase) {
        request_region(s, s.current_tile[0] + 1, s.current_tile[1], 0, 0);
        std::printf("requested the areas around tile (%d,%d) at frame %d%c", s.requested_tile[0],
                    s.requested_tile[1], e.clock.tick, '\n');
    }

    // The player's GPU velocity is not read back yet, so the point ahead is
    // the player itself outside automated runs.
    static const bool region_env = std::getenv("KR_REGION") != nullptr;
    // An automated run goes on only with KR_REGION or a free camera. All other runs always reach
    // the request.
    if (e.options.automated() && !region_env && !e.camera.free_camera) return;
    LookAhead ahead;
    ahead.free_camera = e.camera.free_camera;
    ahead.automated = e.options.automated();
    ahead.player_x = tick.player_x;
    ahead.player_y = tick.player_y;
    ahead.view_x = e.view_x;
    ahead.view_y = e.view_y;
    ahead.scroll_x = e.camera_move.shift_x;
    ahead.scroll_y = e.camera_move.shift_y;
    request_look_ahead(s, ahead);
}

}  // namespace kr

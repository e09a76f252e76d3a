/*
 * Moves the loaded region along with the player or camera, planning on a worker and spreading
 * uploads over ticks. A request is only a tile and a direction in RegionStreaming;
 * poll_region_plan turns it into a plan, packs the result on the calling thread and hands it to
 * apply_region. That stages a changed region in pending_switch, and finish_region_switch drains
 * the upload queue before it calls the switch hook. teleport_to takes the same path in one call,
 * with force set. The current keys and table change only in the switch, so until then they
 * describe the region still in use.
 */
#include "world/region_streaming.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "world/world_store.h"

namespace kr {

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The direction of a motion on one axis: its sign above 3 cells per step.
int direction_of(double v) { return std::fabs(v) > 3 ? (v > 0 ? 1 : -1) : 0; }

template <typename T>
bool ready(const std::future<T>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

void flush_area_uploads(PoolResidency* residency, uint64_t budget_words, const AreaUploadSink& sink) {
    if (!residency || residency->uploads.empty()) return;
    std::vector<PoolUpload>& queue = residency->uploads;
    // Taking the first upload without checking the budget keeps one larger than the whole budget
    // from blocking the queue for good.
    std::size_t taken = 1;
    uint64_t words = queue[0].words;
    while (taken < queue.size() && words + queue[taken].words <= budget_words) words += queue[taken++].words;
    // Taken off the queue before they are sent, so that a failing copy does not send them twice.
    std::vector<PoolUpload> batch(queue.begin(), queue.begin() + std::ptrdiff_t(taken));
    queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(taken));
    sink(batch);
}

void request_region(RegionStreaming& s, int tile_x, int tile_y, int dir_x, int dir_y) {
    s.requested_tile[0] = tile_x;
    s.requested_tile[1] = tile_y;
    s.requested_dir[0] = dir_x;
    s.requested_dir[1] = dir_y;
}

void poll_region_plan(RegionStreaming& s) {
    finish_region_switch(s, false);
    // A finished plan is left uncollected while a switch is staged, since apply_region would
    // overwrite the staged region.
    if (!s.pending_switch.pending && s.plan_running && ready(s.plan_task)) {
        // Cleared before get(), which throws for a failed plan and leaves the future invalid
        // either way; the request stays open, so a later poll plans it again.
        s.plan_running = false;
        PackRegion pack = s.plan_task.get();  // a failed plan throws here, on the main thread
        // A plan for a tile no longer wanted is dropped unpacked, and the block below can start
        // the newer request in the same call.
        if (s.plan_tile[0] == s.requested_tile[0] && s.plan_tile[1] == s.requested_tile[1]) {
            const Clock::time_point start = Clock::now();
            RegionData data = pack();
            apply_region(s, data, s.plan_tile[0], s.plan_tile[1]);
            if (s.async_test)
                std::printf("applying the areas took %.1f ms (field %zu mat %zu scene %zu bgtile %zu table %zu)\n",
                            ms_since(start), std::size_t(0), std::size_t(0), std::size_t(0), std::size_t(0),
                            s.current_table.size());
            if (s.reset_clock) s.reset_clock();
            s.requested_tile[0] = kNoRequest;
        }
    }
    if (!s.plan_running && s.requested_tile[0] != kNoRequest && s.start_plan) {
        s.plan_tile[0] = s.requested_tile[0];
        s.plan_tile[1] = s.requested_tile[1];
        s.plan_running = true;
        s.plan_task = s.start_plan(s.plan_tile[0], s.plan_tile[1], s.requested_dir[0], s.requested_dir[1]);
    }
}

void prefetch_areas_async(RegionStreaming& s, int tile_x, int tile_y) {
    if (!s.prefetch_rings) return;
    // Replacing a running std::async future would block here until its task ended.
    if (s.prefetch_task.valid() && !ready(s.prefetch_task)) return;
    s.prefetch_task = std::async(std::launch::async, [rings = s.prefetch_rings, tile_x, tile_y] {
        try {
            rings(tile_x, tile_y);
        } catch (...) {
            // A failed area is simply built again when a plan needs it.
        }
    });
}

bool apply_region(RegionStreaming& s, RegionData& data, int tile_x, int tile_y) {
    if (data.keys.empty()) {
        s.current_tile[0] = tile_x;
        s.current_tile[1] = tile_y;
        std::printf("no area around the tile (%d,%d)\n", tile_x, tile_y);
        return false;
    }
    // An identical region needs no switch and no table upload, so the tile is updated and nothing
    // is staged.
    if (data.keys == s.current_keys && data.words == s.current_table) {
        s.current_tile[0] = tile_x;
        s.current_tile[1] = tile_y;
        if (s.residency) s.residency->evict_unused();
        return true;
    }
    PendingSwitch& p = s.pending_switch;
    p.pending = true;
    p.table = std::move(data.words);
    p.keys = std::move(data.keys);
    p.spawns = std::move(data.spawns);
    p.tile_x = tile_x;
    p.tile_y = tile_y;
    // Packing evicted to make room: the new data has to be in place before
    // anything else is packed over it.
    if (s.residency && s.residency->evicted) {
        s.residency->evicted = false;
        flush_area_uploads(s.residency, kAllAreaUploads, s.upload_areas);
    }
    return true;
}

void finish_region_switch(RegionStreaming& s, bool force) {
    if (!s.pending_switch.pending) return;
    // With three queued uploads of 600000 words, an unforced call sends one, as two would make
    // 1200000 against 1048576; the third call empties the queue and goes on to switch.
    flush_area_uploads(s.residency, force ? kAllAreaUploads : kSwitchUploadWords, s.upload_areas);
    // The old table stays on the GPU until every piece of the new region is there.
    if (s.residency && !s.residency->uploads.empty()) return;
    PendingSwitch& p = s.pending_switch;
    p.pending = false;
    const Clock::time_point start = Clock::now();
    RegionData data{std::move(p.table), std::move(p.keys), std::move(p.spawns)};
    const int tile_x = p.tile_x, tile_y = p.tile_y;
    // The staged state is cleared before the hook runs, so the hook sees no pending switch and
    // works on its own data and tile.
    p = PendingSwitch{};
    if (s.region_switch_hook) s.region_switch_hook(data, tile_x, tile_y);
    if (s.residency) s.residency->evict_unused();
    if (s.frame_stat) std::printf("region switch took %.1f ms\n", ms_since(start));
}

bool switch_region(RegionStreaming& s, const RegionSwitchHooks& hooks, RegionData& data, int tile_x, int tile_y) {
    s.current_tile[0] = tile_x;
    s.current_tile[1] = tile_y;
    s.region_changed = true;
    int vx = 0, vy = 0;
    const int32_t* cells = hooks.view_readback ? hooks.view_readback(vx, vy) : nullptr;
    if (cells && hooks.store) store_view_cells(*hooks.store, cells, vx, vy);  // filtered by the old region's table
    s.current_table = data.words;
    if (hooks.upload_table) hooks.upload_table(s.current_table);
    if (s.residency) s.residency->show_latest_pass();
    // Only non-border areas get a spawns entry from pack_region, so the keys of border areas queue
    // nothing.
    if (hooks.queue_spawns)
        for (const std::string& key : data.keys)
            if (auto it = data.spawns.find(key); it != data.spawns.end()) hooks.queue_spawns(key, it->second);
    s.current_keys = data.keys;
    std::string line = "areas around the tile (" + std::to_string(tile_x) + "," + std::to_string(tile_y) + "):";
    for (const std::string& key : s.current_keys) line += " " + key;
    std::printf("%s\n", line.c_str());
    return true;
}

void teleport_to(RegionStreaming& s, const TeleportHooks& hooks, double x, double y) {
    if (!hooks.plan_and_pack) return;
    const auto [tx, ty] = tile_of(x, y);
    prefetch_areas_async(s, tx, ty);
    finish_region_switch(s, true);  // an earlier staged switch completes first
    // Read after the forced finish above, which may itself have moved the current tile.
    const int32_t before[2] = {s.current_tile[0], s.current_tile[1]};
    RegionData data = hooks.plan_and_pack(tx, ty);
    const bool applied = apply_region(s, data, tx, ty);
    finish_region_switch(s, true);
    if (!applied) {
        // The player stays, so the current tile has to stay with it.
        s.current_tile[0] = before[0];
        s.current_tile[1] = before[1];
        return;
    }
    // Set here as well, because an identical region never reaches the switch that would set it.
    s.region_changed = true;
    if (hooks.move_player) hooks.move_player(x, y);
    std::printf("teleported to (%.0f, %.0f)\n", x, y);
}

// Rounds down rather than toward zero, so tiles keep their full width left of the origin: x = -1
// gives -1 + 35 = 34, x = 0 gives 35.
std::pair<int, int> tile_of(double x, double y) {
    return {int(std::floor(x / 512)) + 35, int(std::floor(y / 512)) + 14};
}

void request_look_ahead(RegionStreaming& s, const LookAhead& in) {
    double x, y, mx, my;
    if (in.free_camera) {
        mx = in.scroll_x;
        my = in.scroll_y;
        x = in.view_x + 512 + std::clamp(mx * 90, -512.0, 512.0);
        y = in.view_y + 288 + std::clamp(my * 90, -512.0, 512.0);
    } else if (in.automated) {
        mx = my = 0;
        x = in.view_x + 512;
        y = in.view_y + 288;
    } else {
        mx = in.velocity_x;
        my = in.velocity_y;
        x = in.player_x + std::clamp(mx * 40, -256.0, 256.0);
        y = in.player_y + std::clamp(my * 40, -256.0, 256.0);
    }
    const auto [tx, ty] = tile_of(x, y);
    // A turn within the same tile makes no new request, so the direction sent is the one held on
    // entering the tile.
    if (tx == s.lookahead_tile[0] && ty == s.lookahead_tile[1]) return;
    s.lookahead_tile[0] = tx;
    s.lookahead_tile[1] = ty;
    request_region(s, tx, ty, direction_of(mx), direction_of(my));
}

// Moving from (10, 20) in direction (1, 0) gives x = 14 and then 15, each with y = 19, 20 and 21.
std::vector<std::pair<int, int>> tiles_ahead(int tile_x, int tile_y, int dir_x, int dir_y) {
    std::vector<std::pair<int, int>> tiles;
    if (dir_x == 0 && dir_y == 0) return tiles;
    for (int d : {4, 5})
        for (int j = -1; j <= 1; ++j)
            tiles.emplace_back(tile_x + d * dir_x + (dir_x == 0 ? j : 0), tile_y + d * dir_y + (dir_y == 0 ? j : 0));
    return tiles;
}

}  // namespace kr

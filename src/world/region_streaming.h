#pragma once
// Region streaming around the player, the parts that run on the main thread
// after a region has been packed: staging a changed region, sending its pool
// uploads within a per-tick budget, switching the region table once all its
// data is on the GPU, and the look-ahead requests of each tick.
#include <cstdint>
#include <functional>
#include <future>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "world/pool_residency.h"
#include "world/region_data.h"

namespace kr {

struct WorldStore;

inline constexpr uint64_t kSwitchUploadWords = 1048576;  // 4 MiB per tick while a switch waits
inline constexpr uint64_t kAllAreaUploads = ~uint64_t(0);
inline constexpr int32_t kNoRequest = -1000;

// Receives the uploads taken from the residency's queue, in queue order; the
// engine copies each into the GPU buffer of its row.
using AreaUploadSink = std::function<void(std::span<const PoolUpload>)>;

// The first queued upload always goes; each further one while the words
// taken, itself included, stay within the budget.
void flush_area_uploads(PoolResidency* residency, uint64_t budget_words, const AreaUploadSink& sink);

struct PendingSwitch {
    bool pending = false;
    std::vector<uint32_t> table;
    std::vector<std::string> keys;
    std::map<std::string, std::vector<SpawnEntry>> spawns;
    int32_t tile_x = 0, tile_y = 0;
};

// What the region switch reaches of the engine.
struct RegionSwitchHooks {
    // Copies the table whole into the region-table buffer at offset 0.
    std::function<void(const std::vector<uint32_t>&)> upload_table = {};
    // Last frame's read-back of the view window and its origin; null cells
    // while there is none.
    std::function<const int32_t*(int& view_x, int& view_y)> view_readback = {};
    WorldStore* store = nullptr;
    // Empty while there is no entity world.
    std::function<void(const std::string& area_key, const std::vector<SpawnEntry>&)> queue_spawns = {};
};

// Packs a finished plan into a region on the main thread.
using PackRegion = std::function<RegionData()>;

struct RegionStreaming {
    // Starts the plan of a tile on a worker thread (asynchronous launch);
    // empty while there is no generated world.
    std::function<std::future<PackRegion>(int tile_x, int tile_y, int dir_x, int dir_y)> start_plan = {};
    // Builds the rings of areas around a tile; empty without a generator.
    std::function<void(int tile_x, int tile_y)> prefetch_rings = {};
    // Resets the fixed-step clock, so that packing time gives no catch-up ticks.
    std::function<void()> reset_clock = {};
    std::future<PackRegion> plan_task;
    int32_t plan_tile[2] = {0, 0};
    bool plan_running = false;
    std::future<void> prefetch_task;
    bool async_test = false;  // KR_ASYNCTEST
    PoolResidency* residency = nullptr;
    AreaUploadSink upload_areas = {};
    std::function<bool(RegionData&, int, int)> region_switch_hook = {};
    int32_t requested_tile[2] = {kNoRequest, kNoRequest};
    int32_t requested_dir[2] = {0, 0};
    int32_t current_tile[2] = {0, 0};
    int32_t lookahead_tile[2] = {0, 0};
    std::vector<std::string> current_keys;
    std::vector<uint32_t> current_table;
    PendingSwitch pending_switch;
    bool region_changed = false;
    bool frame_stat = false;  // KR_FRAMESTAT
};

void request_region(RegionStreaming& s, int tile_x, int tile_y, int dir_x, int dir_y);
// Once per simulation tick: finishes a staged switch, collects a finished
// plan (applied only when its tile is still the one requested) and starts
// the plan of an open request. Never waits for a task.
void poll_region_plan(RegionStreaming& s);
// Starts the ring builds around a tile unless the previous ones still run;
// their failures are dropped.
void prefetch_areas_async(RegionStreaming& s, int tile_x, int tile_y);
// Stages the packed region when it differs from the current one.
bool apply_region(RegionStreaming& s, RegionData& data, int tile_x, int tile_y);
void finish_region_switch(RegionStreaming& s, bool force);
// The body of the region-switch hook: makes the region current.
bool switch_region(RegionStreaming& s, const RegionSwitchHooks& hooks, RegionData& data, int tile_x, int tile_y);

// What a teleport needs of the area generator and the engine; an empty
// plan_and_pack means there is no generated world.
struct TeleportHooks {
    // plan_region (radius 1) and pack_region of the tile, on the calling thread.
    std::function<RegionData(int tile_x, int tile_y)> plan_and_pack = {};
    // Puts the player, its GPU record, the camera and the view at the point.
    std::function<void(double x, double y)> move_player = {};
};
// A synchronous region switch to the tile of (x, y), then the player moves
// there. A tile without areas leaves the player and the current tile as
// they were.
void teleport_to(RegionStreaming& s, const TeleportHooks& hooks, double x, double y);

// The world tile of a position.
std::pair<int, int> tile_of(double x, double y);

struct LookAhead {
    bool free_camera = false;
    bool automated = false;  // a --frames run
    double player_x = 0, player_y = 0;
    double velocity_x = 0, velocity_y = 0;  // of the player's GPU entity, per tick
    int view_x = 0, view_y = 0;
    int scroll_x = 0, scroll_y = 0;  // the free camera's step this frame
};
// Requests the region around the point ahead when its tile changed.
void request_look_ahead(RegionStreaming& s, const LookAhead& in);

// The tiles a plan builds ahead of a motion in (dir_x, dir_y): a strip three
// tiles wide four and five tiles ahead; none when standing still.
std::vector<std::pair<int, int>> tiles_ahead(int tile_x, int tile_y, int dir_x, int dir_y);

}  // namespace kr

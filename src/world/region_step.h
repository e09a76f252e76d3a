#pragma once
// The regions of a due tick: test hops, region plans, the spawns of the tiles
// around the player and the region ahead of it.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "gpu/read_backs.h"

namespace kr {

struct DeferredSpawns;
struct EntityRecord;
struct RegionStreaming;
struct SpawnWorld;

// KR_HOP: the sideways jump of this frame, when one is due. Every `every`-th
// frame after frame 0 the player jumps 512 cells right, or with `back` left
// on even multiples and right on odd ones.
std::optional<double> hop_distance(int frame, int every, bool back);

// The hop of this frame, when one is due: the player teleported sideways
// from (player_x, player_y), with a line saying how long it took.
void run_region_hop(int frame, int every, bool back, float player_x, float player_y,
                    const std::function<void(double x, double y)>& teleport);

// Whether the entity's GPU slot can be parked: a slot below the table's count
// (`slots`) that names the entity in `slot_entities` and holds a live creature
// or body record in last frame's read-back.
bool gpu_slot_parkable(uint32_t slots, const std::vector<int>& slot_entities, const ReadBacks& reads,
                       const EntityRecord& e);

// What the region step reads of the frame.
struct RegionStepFrame {
    int frame = 0;
    float player_x = 0, player_y = 0;
    int32_t view_x = 0, view_y = 0;
    int scroll_x = 0, scroll_y = 0;  // the free camera's step this frame
    bool free_camera = false;
    bool automated = false;   // a --frames run
    bool look_ahead = false;  // KR_REGION: automated runs request the region ahead as well
    bool tile_log = false;    // KR_TILELOG
};

// What the frame statistics show of a region step, in milliseconds.
struct RegionStepTimes {
    double region_step_ms = 0;  // polling the region plan
    double spawns_ms = 0;       // the tile spawn scripts
};

// One tick: the region plan polled, the tile spawn scripts run within their
// budget, KR_ASYNCTEST's request for the tile right of the current one, and
// the region ahead requested (in automated runs only with look_ahead or the
// free camera).
RegionStepTimes run_region_step(RegionStreaming& s, DeferredSpawns& spawns, const SpawnWorld& world,
                                const RegionStepFrame& f);

}  // namespace kr

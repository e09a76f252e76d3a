#pragma once
// The entities that areas and marker tiles ask for, queued when their region
// is applied and spawned a few per tick once they come near the player and
// into view; entities that leave the region are parked and woken again when
// they come back. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "lua/component_def.h"
#include "world/area_build.h"

namespace kr {

class EntityRuntime;
struct EntityRecord;
class Wak;
class BiomeMap;

inline constexpr const char* kTileScriptsMarker = "#tile_scripts";

struct DeferredSpawn {
    std::string area_key;
    std::string file;
    double x = 0, y = 0;
    std::vector<ComponentDef> overrides;
    int32_t tile_x = 0, tile_y = 0;
    int32_t entity = 0;
    bool alive = false;
    bool done = false;
    bool parked = false;
};

// Held by the engine core for the run; records are never removed.
struct DeferredSpawns {
    bool castprobe = false;  // nothing is ever queued
    std::vector<DeferredSpawn> deferred_spawns;
    std::set<std::tuple<int32_t, int32_t, std::string>> queued_spawn_keys;  // (floor y, floor x, file)
    std::map<std::pair<int32_t, int32_t>, std::vector<SpawnEntry>> tile_script_cache;
    int32_t sweep_frame = -1000;
    bool streaming_kill = false;  // set around the kills made here
    int32_t spawn_hold = 0;
};

// What the tick reaches of the engine. The parking of far entities and the
// GPU entity table belong to other parts of the engine, so they come in as
// functions.
struct SpawnWorld {
    EntityRuntime* entities = nullptr;  // null while there is no entity world
    int player = 1;
    // The entity's GPU slot (1 to 4095) is below the table's count, names it
    // and holds a live record of a parkable kind.
    std::function<bool(const EntityRecord&)> gpu_parkable = {};
    std::function<void(int)> park_entity = {};  // empty: nothing is parkable
    std::function<void(int)> wake_entity = {};
    std::function<std::vector<int>()> parked_ids = {};  // the parked-entity map's keys, in order
    // A global of the runtime's Lua host; "-" without one.
    std::function<std::string(const std::string&)> global_value = {};
    // For the live tile scripts of marker tiles.
    const Wak* archive = nullptr;
    const BiomeMap* biome_map = nullptr;
    uint32_t seed = 0;
};

// What one tick reads of the frame.
struct SpawnTick {
    int32_t current_tile[2] = {0, 0};
    int32_t view_x = 0, view_y = 0;
    double player_x = 0, player_y = 0;
    int32_t frame = 0;
    bool region_changed = false;
    const std::vector<uint32_t>* region_table = nullptr;
    bool log = false;  // KR_TILELOG: a line per tile whose spawn scripts run
    // Wall-clock time the tick's spawns and wakes may take after the first;
    // a test that counts them lifts it.
    double spawn_millis = 3.0;
};

void queue_deferred_spawns(DeferredSpawns& s, const std::string& area_key, const std::vector<SpawnEntry>& spawns);
bool is_parkable(const EntityRecord* e, const SpawnWorld& world);
// One tick of spawning, parking and waking; at most `budget` spawns or wakes.
void run_tile_spawn_scripts(DeferredSpawns& s, const SpawnWorld& world, const SpawnTick& tick, int budget);

}  // namespace kr

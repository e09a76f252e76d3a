#pragma once
// The biome spawn scripts of one tile (one biome-map cell), run in a Lua host
// of their own without an entity world: every entity and scene they ask for
// is recorded. Generation trials are memoised per (seed, tile) for the process.
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lua/spawn_record.h"

namespace kr {

class Wak;
class BiomeMap;
struct BiomeInfo;

struct FailedSpawnCall {
    std::string function;
    double x = 0;
    double y = 0;
    std::string error;
};

struct ChunkSpawnResult {
    const BiomeInfo* biome = nullptr;
    int32_t rect[4] = {0, 0, 0, 0};
    int32_t image_w = 0;
    int32_t image_h = 0;
    std::vector<SpawnRecord> spawn_records;
    std::map<std::string, int32_t> spawn_calls;  // successful and failed calls of defined functions
    std::vector<FailedSpawnCall> failed_calls;
    std::string error;  // of the biome script or its init
    std::map<std::string, int32_t> stub_calls;
    bool touched_shared = false;  // the trial host wrote a run flag or a global
};

struct TileScripts {
    bool ran = false;
    ChunkSpawnResult result;
};

using TileScriptsFuture = std::shared_future<std::shared_ptr<const TileScripts>>;

// False only when the tile has no biome or rectangle ("no biome at this chunk")
// or its wang template cannot be loaded; a failing script still gives true.
bool run_chunk_scripts(const Wak& archive, const BiomeMap& map, uint32_t seed, int32_t cx, int32_t cy,
                       ChunkSpawnResult& out, std::string* error, bool markers, bool generation_trial);

// The memoised generation trial of a tile: the first request of a (seed, tile)
// runs the scripts, later and concurrent ones share its result.
TileScriptsFuture tile_scripts_of(const Wak& archive, const BiomeMap& map, uint32_t seed, int32_t cx, int32_t cy,
                                  bool markers);

// Runs body(0 .. count - 1) on the calling thread and up to 15 extra threads,
// within the process-wide budget of extra threads for tile scripts.
void gather_tile_scripts(size_t count, const std::function<void(size_t index)>& body);
// Extra threads that gather_tile_scripts calls have running now.
int32_t tile_script_threads_running();

}  // namespace kr

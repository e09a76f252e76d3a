#pragma once
// The generator of the areas of one world seed: every area is built at most
// once, on whichever thread asks first, and kept for the rest of the run.
// Requests for an area under construction wait for that build and share its
// result; requests for different areas build in parallel. It also holds the
// biome blocks of the distinct biomes that the region word table copies.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "world/area_build.h"
#include "world/biome_map.h"
#include "world/caves.h"
#include "world/material_rules.h"
#include "world/region_plan.h"
#include "world/world_probes.h"

namespace kr {

class Wak;
class MaterialTable;
class AreaResidency;
struct RegionData;

constexpr int32_t kSceneChunkSide = 64;

// A biome's carved cave grid with the bits of its values, which the pool
// residency uploads from in place.
struct CachedCave {
    CaveGrid grid;
    std::vector<uint32_t> words;
};

struct Area : AreaBuild {
    std::vector<float> density;
    std::vector<uint32_t> density_words;  // the bits of density, uploaded in place
    std::vector<uint32_t> materials;      // material index + 1, 0 none
    int32_t terrain_w = 0, terrain_h = 0;
    BiomeMaterialRules rules;
    const CachedCave* cave = nullptr;  // shared by every area of the biome file
    uint32_t colour = 0;
    int32_t chunks_x = 0, chunks_y = 0;
    std::vector<int32_t> chunk_index;                                         // -1 for an empty chunk
    std::vector<uint32_t> chunk_materials, chunk_colours, chunk_backgrounds;  // 4096 words per used chunk
};

struct AreaSlot {
    std::mutex mutex;
    // Written under the slot's mutex; build_parallel peeks at it without
    // that mutex, hence the atomic.
    std::atomic<bool> done{false};
    std::unique_ptr<Area> area;
};

// "<name>@x0,y0,x1,y1".
std::string area_key(const std::string& biome_name, const BiomeRect& r);

// Splits the scene grid into 64 x 64 chunks, keeping only those with a scene
// code or a background word, then releases the three scene layers.
void split_scene_chunks(Area& a);

// "P5 w h 255 " and one byte per value, written whole; false, with a line on
// standard error, when the file cannot be written.
bool write_cave_picture(const std::string& path, const CaveGrid& grid);

class AreaGenerator {
public:
    AreaGenerator(const Wak& archive, const MaterialTable& materials, uint32_t seed);
    AreaGenerator(const AreaGenerator&) = delete;
    AreaGenerator& operator=(const AreaGenerator&) = delete;

    // Null where the cell has no biome or rectangle, or its build failed, or
    // it is not built yet and the build stop says so.
    const Area* get_or_build(int32_t cx, int32_t cy, std::string* key_out);
    const Area* area(int32_t cx, int32_t cy) { return get_or_build(cx, cy, nullptr); }
    // The area's cave grid, null without area or grid.
    const CaveGrid* area_data(int32_t cx, int32_t cy);
    // On max(2, processors - 1) threads, the caller's included, unless a
    // thread count is given (the benchmarks compare counts).
    void build_parallel(const std::vector<std::pair<int32_t, int32_t>>& cells, size_t thread_count = 0);
    void prefetch_rings(int32_t cx, int32_t cy, int32_t n);
    // Once `stop` returns true (a quit of the run), areas not built yet stay
    // unbuilt and the builds waited on end early. Thread-safe: any thread asks it.
    void stop_builds_when(bool (*stop)()) { build_stop_ = stop; }

    RegionPlan& plan_region(RegionPlan& out, int32_t x, int32_t y, int32_t r);
    // Main thread only: the residency is not locked.
    RegionData& pack_region(RegionData& out, const RegionPlan& plan, AreaResidency& residency) const;

    const BiomeMap& biome_map() const { return map_; }
    const BiomeBlockTable& blocks() const { return blocks_; }
    uint32_t seed() const { return seed_; }

private:
    void build_worker(const std::vector<std::pair<int32_t, int32_t>>& work, std::atomic<size_t>& next);
    void finish_area(Area& a, const BiomeInfo& biome);
    const CachedCave* cave_of(const BiomeInfo& biome);
    bool inside_map(int32_t cx, int32_t cy) const;

    const Wak& archive_;
    const MaterialTable& materials_;
    uint32_t seed_;
    BiomeMap map_;
    std::mutex cache_mutex_;
    std::map<std::string, std::unique_ptr<AreaSlot>> areas_;
    std::mutex cave_mutex_;
    std::map<std::string, std::unique_ptr<CachedCave>> caves_;  // null: the biome has no caves
    std::map<uint32_t, int32_t> block_of_colour_;
    BiomeBlockTable blocks_;
    bool (*build_stop_)() = nullptr;
};

}  // namespace kr

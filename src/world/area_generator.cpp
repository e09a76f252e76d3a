/*
 * Turns map cells into finished areas and keeps them by biome name and rectangle. A request finds
 * its slot under the cache lock, then builds under the slot's own lock: build_area makes the raw
 * area, finish_area derives density, materials, rules, cave and scene chunks, and only then is the
 * slot marked done. Parallel requests are first reduced to distinct unfinished areas, which
 * workers claim from a shared counter. Caves have their own cache and lock, since areas of one
 * biome file share a grid. The constructor prepares the biome blocks, one per biome colour, with
 * an index for each map cell.
 */
#include "world/area_generator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "data/material_table.h"
#include "data/wak.h"
#include "platform/file_replace.h"
#include "world/biome_block.h"
#include "world/biome_modifiers.h"
#include "world/wang_terrain.h"
#include "world/world_switches.h"

namespace kr {

namespace {

// Biomes of the open surface (word 0 bit 24), and of those the ones with
// ground that lets sky light through (bit 25).
constexpr const char* kSurfaceBiomes[] = {"hills",
                                          "hills2",
                                          "mountain_tree",
                                          "mountain_top",
                                          "mountain_floating_island",
                                          "mountain_left_entrance",
                                          "mountain_left_stub",
                                          "mountain_right",
                                          "mountain_right_stub",
                                          "mountain_lake",
                                          "roadblock",
                                          "the_sky",
                                          "clouds",
                                          "desert",
                                          "lake",
                                          "rainforest_open",
                                          "winter"};
// Each name here is also in kSurfaceBiomes, so bit 25 is not set without bit 24; a new entry has
// to go into both lists.
constexpr const char* kOpenGroundBiomes[] = {"hills", "hills2", "desert", "winter", "rainforest_open", "lake"};

// Compares whole names, so "hills" does not match "hills2". Taking the array by reference lets N
// follow the list's length.
template <size_t N>
bool named_in(const std::string& name, const char* const (&list)[N]) {
    for (const char* n : list)
        if (name == n) return true;
    return false;
}

}  // namespace

// All cells of one rectangle give the same key, which is what lets them share a slot. The corners
// keep apart two rectangles of the same biome.
std::string area_key(const std::string& biome_name, const BiomeRect& r) {
    return biome_name + "@" + std::to_string(r.x0) + "," + std::to_string(r.y0) + "," + std::to_string(r.x1) + "," +
           std::to_string(r.y1);
}

// Each chunk is scanned first and copied only if it is used. Chunk counts round up, so a 130 x 64
// scene gives 3 x 1 chunks, and an empty scene gives none.
void split_scene_chunks(Area& a) {
    const int32_t side = kSceneChunkSide;
    const size_t chunk_words = size_t(side) * size_t(side);
    a.chunks_x = (a.scene_w + side - 1) / side;
    a.chunks_y = (a.scene_h + side - 1) / side;
    a.chunk_index.assign(size_t(a.chunks_x) * size_t(a.chunks_y), -1);
    int32_t used = 0;
    for (int32_t row = 0; row < a.chunks_y; ++row)
        for (int32_t col = 0; col < a.chunks_x; ++col) {
            const int32_t x0 = col * side, y0 = row * side;
            const int32_t x1 = std::min(x0 + side, a.scene_w), y1 = std::min(y0 + side, a.scene_h);
            bool any = false;
            // Stops at the first used cell. Colours are not looked at, so a chunk with nothing but
            // colour words counts as empty.
            for (int32_t y = y0; y < y1 && !any; ++y)
                for (int32_t x = x0; x < x1 && !any; ++x) {
                    const size_t i = size_t(y) * size_t(a.scene_w) + size_t(x);
                    any = a.scene_materials[i] != 0 || a.scene_backgrounds[i] != 0;
                }
            if (!any) continue;
            // Used chunks are numbered in the order they are stored, so chunk k starts at word k *
            // 4096 in all three chunk arrays.
            a.chunk_index[size_t(row) * size_t(a.chunks_x) + size_t(col)] = used++;
            // The three arrays grow in step, so one base serves them all. The zero fill stays in
            // the part of an edge chunk that lies beyond the scene.
            const size_t base = a.chunk_materials.size();
            a.chunk_materials.resize(base + chunk_words, 0);
            a.chunk_colours.resize(base + chunk_words, 0);
            a.chunk_backgrounds.resize(base + chunk_words, 0);
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x) {
                    const size_t from = size_t(y) * size_t(a.scene_w) + size_t(x);
                    // Rows are 64 words apart here, whatever the scene's width: cell (129, 1) of a
                    // 130 wide scene moves from index 259 to base + 65.
                    const size_t to = base + size_t(y - y0) * size_t(side) + size_t(x - x0);
                    a.chunk_materials[to] = a.scene_materials[from];
                    a.chunk_colours[to] = a.scene_colours[from];
                    a.chunk_backgrounds[to] = a.scene_backgrounds[from];
                }
        }
    // The layers end up empty while scene_w and scene_h keep their values, so cells must be looked
    // up through chunk_index from here on.
    a.scene_materials = {};
    a.scene_colours = {};
    a.scene_backgrounds = {};
}

// Writes a binary greyscale PGM. Values are clamped before scaling so that none wraps round in a
// byte: 0.5 becomes 128 and 1.2 becomes 255.
bool write_cave_picture(const std::string& path, const CaveGrid& grid) {
    const std::string header = "P5 " + std::to_string(grid.width) + " " + std::to_string(grid.height) + " 255 ";
    std::vector<uint8_t> bytes(grid.values.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(std::lround(std::clamp(grid.values[i], 0.0f, 1.0f) * 255.0f));
    return replace_file_or_report("cave dump", path, {header, bytes});
}

AreaGenerator::AreaGenerator(const Wak& archive, const MaterialTable& materials, uint32_t seed)
    : archive_(archive), materials_(materials), seed_(seed), map_(archive, "data/biome/_biomes_all.xml") {
    run_biome_modifiers(archive, seed);
    const int w = map_.image.width, h = map_.image.height;
    // -1 stays in the cells that have no biome.
    blocks_.cell_blocks.assign(size_t(std::max(w, 0)) * size_t(std::max(h, 0)), -1);
    for (int cy = 0; cy < h; ++cy)
        for (int cx = 0; cx < w; ++cx) {
            const BiomeInfo* b = map_.biome_at(cx, cy);
            if (!b) continue;
            // A block is built for the first cell of each colour, and later cells of that colour
            // reuse its index.
            auto it = block_of_colour_.find(b->color);
            if (it == block_of_colour_.end()) {
                BiomeBlock block = BiomeBlock::from_words(build_biome_block(archive, b->biome_filename));
                if (named_in(b->name, kSurfaceBiomes)) block.words[kWordFlags] |= 0x1000000u;
                if (named_in(b->name, kOpenGroundBiomes)) block.words[kWordFlags] |= 0x2000000u;
                // The size is read before the push, so it is the index the new block is about to
                // take.
                it = block_of_colour_.emplace(b->color, int32_t(blocks_.biome_blocks.size())).first;
                blocks_.biome_blocks.push_back(block);
            }
            blocks_.cell_blocks[size_t(cy) * size_t(w) + size_t(cx)] = it->second;
        }
}

bool AreaGenerator::inside_map(int32_t cx, int32_t cy) const {
    return cx >= 0 && cy >= 0 && cx < map_.image.width && cy < map_.image.height;
}

// Uses two levels of locking: cache_mutex_ is held just long enough to find or create the slot,
// and the slot's mutex for the whole build. Different areas can therefore build side by side. The
// returned pointer stays good for the generator's lifetime, as slots are not erased and a finished
// area is not replaced.
const Area* AreaGenerator::get_or_build(int32_t cx, int32_t cy, std::string* key_out) {
    const BiomeInfo* biome = map_.biome_at(cx, cy);
    const BiomeRect* rect = map_.rect_at(cx, cy);
    if (!biome || !rect) return nullptr;
    const std::string key = area_key(biome->name, *rect);
    // Set before the build, so the caller learns the key even when the build fails; it is
    // untouched when the cell has no biome.
    if (key_out) *key_out = key;

    AreaSlot* slot;
    {
        std::lock_guard<std::mutex> lock(cache_mutex_);
        std::unique_ptr<AreaSlot>& s = areas_[key];
        if (!s) s = std::make_unique<AreaSlot>();
        slot = s.get();
    }
    // A second request for the same area waits here, then finds done set and takes the first one's
    // result.
    std::lock_guard<std::mutex> build_lock(slot->mutex);
    // A done slot may hold no area. That records a failed or stopped build, which is answered with
    // null and not repeated.
    if (slot->done.load(std::memory_order_acquire)) return slot->area.get();
    // Comes after the done test, so finished areas are still handed out during a stop. The slot is
    // left not done.
    if (build_stop_ && build_stop_()) return nullptr;

    const auto start = std::chrono::steady_clock::now();
    auto a = std::make_unique<Area>();
    try {
        // Fills just the AreaBuild base of the new Area; finish_area supplies the remaining
        // fields.
        static_cast<AreaBuild&>(*a) = build_area(archive_, materials_, int32_t(seed_), cx, cy, build_stop_);
    } catch (const AreaBuildStopped&) {
        // Marks the slot done without an area, so threads waiting on it, and later requests, get
        // null.
        slot->done.store(true, std::memory_order_release);
        return nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "area %s: %s\n", key.c_str(), e.what());
        slot->done.store(true, std::memory_order_release);
        return nullptr;
    }
    // Outside the try: an exception from here goes to the caller with done still false, so a later
    // request builds the area again.
    finish_area(*a, *biome);
    if (world_switches().scene_box)
        std::printf("area %s scenes (%d,%d) %d x %d: %u chunks of %d%c", key.c_str(), a->scene_x, a->scene_y,
                    a->scene_w, a->scene_h, unsigned(a->chunk_materials.size() / 4096), a->chunks_x * a->chunks_y,
                    '\n');
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("area %s generated in %.0f ms\n", key.c_str(), ms);
    // The area is stored before done is set, so whoever sees done finds the slot in its final
    // state.
    slot->area = std::move(a);
    slot->done.store(true, std::memory_order_release);
    return slot->area.get();
}

// Works on an area that no other thread can reach yet, so its fields need no lock. The scene split
// comes last and uses up the scene layers that build_area made.
void AreaGenerator::finish_area(Area& a, const BiomeInfo& biome) {
    WangTerrain terrain;
    build_wang_terrain(terrain, a.terrain, &materials_, a.spawn_colours, a.origin_x, a.origin_y);
    a.density = std::move(terrain.density);
    a.density_words.resize(a.density.size());
    // Copies the bits and does not convert the numbers: 1.0f becomes 0x3F800000. The test avoids a
    // memcpy on the null pointer an empty vector may give.
    if (!a.density.empty()) std::memcpy(a.density_words.data(), a.density.data(), a.density.size() * 4);
    a.materials.assign(terrain.material.begin(), terrain.material.end());
    a.terrain_w = terrain.width;
    a.terrain_h = terrain.height;

    const std::vector<BiomeSetting> modifiers = biome_material_modifiers(biome.biome_filename);
    a.rules = load_biome_material_rules(archive_, biome.biome_filename, materials_, &modifiers);
    a.colour = biome.color;
    // Caves are looked up only for biomes with neither a wang template nor the wang tile topology;
    // for the others the pointer stays null.
    if (biome.wang_template_file.empty() && biome.topology_type != "BIOME_WANG_TILE") a.cave = cave_of(biome);
    split_scene_chunks(a);
}

// Holds the lock through generation, so two areas of one biome file cannot both make the grid;
// other biomes that need a cave wait meanwhile. The pointer stays valid because entries are not
// removed.
const CachedCave* AreaGenerator::cave_of(const BiomeInfo& biome) {
    std::lock_guard<std::mutex> lock(cave_mutex_);
    auto it = caves_.find(biome.biome_filename);
    if (it != caves_.end()) return it->second.get();
    std::unique_ptr<CachedCave> cave;
    BitmapCavesConfig config;
    bool small_enemies = false, items = false;
    // When this returns false the null is cached too, so the biome file is not read again for its
    // next area.
    if (read_bitmap_caves(archive_, biome.biome_filename, config, small_enemies, items)) {
        cave = std::make_unique<CachedCave>();
        generate_caves(cave->grid, config, CaveSeed{cave_seed(seed_), seed_, small_enemies, items},
                       wak_structure_loader(archive_), nullptr);
        cave->words.resize(cave->grid.values.size());
        if (!cave->words.empty()) std::memcpy(cave->words.data(), cave->grid.values.data(), cave->words.size() * 4);
        // The switch's text is a path prefix: "out/cave" with seed 42 writes out/cave_42.pgm.
        if (const std::optional<std::string>& dump = world_switches().dump_cave)
            write_cave_picture(*dump + "_" + std::to_string(seed_) + ".pgm", cave->grid);
    }
    return caves_.emplace(biome.biome_filename, std::move(cave)).first->second.get();
}

// Builds the area first if need be, so the call can take as long as a full build.
const CaveGrid* AreaGenerator::area_data(int32_t cx, int32_t cy) {
    const Area* a = area(cx, cy);
    return a && a->cave ? &a->cave->grid : nullptr;
}

// Returns only after its workers have finished, with failed areas passed over. Callers may pass
// duplicate cells and cells outside the map, as both are filtered out first.
void AreaGenerator::build_parallel(const std::vector<std::pair<int32_t, int32_t>>& cells, size_t thread_count) {
    std::vector<std::pair<int32_t, int32_t>> work;
    std::vector<std::string> taken;
    for (const auto& [cx, cy] : cells) {
        if (!inside_map(cx, cy)) continue;
        const BiomeInfo* biome = map_.biome_at(cx, cy);
        const BiomeRect* rect = map_.rect_at(cx, cy);
        if (!biome || !rect) continue;
        std::string key = area_key(biome->name, *rect);
        // Without this, several cells of one rectangle would put workers to waiting on the same
        // slot.
        if (std::find(taken.begin(), taken.end(), key) != taken.end()) continue;
        {
            std::lock_guard<std::mutex> lock(cache_mutex_);
            auto it = areas_.find(key);
            // A hint only: get_or_build decides under the slot's own mutex.
            if (it != areas_.end() && it->second->done.load(std::memory_order_acquire)) continue;
        }
        taken.push_back(std::move(key));
        work.emplace_back(cx, cy);
    }
    // Needed for the arithmetic below as well: with no work count would be 0, and count - 1 would
    // wrap round.
    if (work.empty()) return;
    // hardware_concurrency may return 0 when it is unknown, so at least 2 is assumed.
    const size_t hw = std::max(std::thread::hardware_concurrency(), 2u);
    // No more threads than areas: 8 processors allow 7, but 3 areas use 3, two started here and
    // the caller. The threads borrow work and next by reference, so they must be joined before
    // this function returns.
    const size_t count = std::min(thread_count ? thread_count : std::max<size_t>(2, hw - 1), work.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    threads.reserve(count - 1);
    for (size_t i = 1; i < count; ++i) threads.emplace_back([&] { build_worker(work, next); });
    build_worker(work, next);
    for (std::thread& t : threads) t.join();
}

void AreaGenerator::build_worker(const std::vector<std::pair<int32_t, int32_t>>& work, std::atomic<size_t>& next) {
    // fetch_add gives each index to one worker only, so no area is claimed twice and a slow build
    // does not hold up the rest.
    for (size_t i = next.fetch_add(1); i < work.size(); i = next.fetch_add(1)) {
        // An exception leaving a thread's function would end the process, so it must be caught
        // here.
        try {
            get_or_build(work[i].first, work[i].second, nullptr);
        } catch (...) {
            // The area stays unbuilt; the next request tries again.
        }
    }
}

// Lists cells by growing distance, so the centre and its nearest areas are claimed first. Ring d
// keeps just the cells at exactly that distance: n = 2 gives 1 + 8 + 16 = 25 cells, and a negative
// n gives none.
void AreaGenerator::prefetch_rings(int32_t cx, int32_t cy, int32_t n) {
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (int32_t d = 0; d <= n; ++d)
        for (int32_t y = cy - d; y <= cy + d; ++y)
            for (int32_t x = cx - d; x <= cx + d; ++x)
                if (std::max(std::abs(x - cx), std::abs(y - cy)) == d) cells.emplace_back(x, y);
    build_parallel(cells);
}

}  // namespace kr

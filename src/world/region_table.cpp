// Region plans and the packing of the region word table.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "world/area_generator.h"
#include "world/area_residency.h"
#include "world/region_data.h"
#include "world/region_table.h"
#include "world/topology_noise.h"

namespace kr {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr int32_t kWindowMargin = 640;
constexpr int32_t kTileCells = 512;

struct Window {
    int32_t x0, y0, x1, y1;  // exclusive ends
    // A chunk counts when any part of it lies in the window; one that only touches an edge is
    // outside, because the ends are exclusive.
    bool holds_chunk(int32_t x, int32_t y) const {
        return x + kSceneChunkSide > x0 && x < x1 && y + kSceneChunkSide > y0 && y < y1;
    }
};

// The window is the tile plus 640 cells on each side. For the tile at the map origin it runs from
// -640 to 1152 on both axes.
Window region_window(int32_t tile_x, int32_t tile_y) {
    const int32_t wx = (tile_x - kBiomeMapOriginX) * kTileCells, wy = (tile_y - kBiomeMapOriginY) * kTileCells;
    return {wx - kWindowMargin, wy - kWindowMargin, wx + kTileCells + kWindowMargin, wy + kTileCells + kWindowMargin};
}

uint32_t float_bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

}  // namespace

// With residency a 400000-word table still gets 524288 words, which leaves room for larger tables
// later; one of 600000 gets its own size.
uint64_t region_table_buffer_words(size_t table_words, bool with_residency) {
    return std::max<uint64_t>(table_words, with_residency ? 524288 : 3376);
}

void check_region_table_upload(size_t table_words, uint64_t buffer_bytes) {
    if (uint64_t(table_words) * 4 > buffer_bytes)
        throw std::runtime_error("region table of " + std::to_string(table_words) +
                                 " words does not fit its buffer of " + std::to_string(buffer_bytes) + " bytes");
}

RegionPlan& AreaGenerator::plan_region(RegionPlan& out, int32_t x, int32_t y, int32_t r) {
    // The square includes the border ring: r = 1 builds 5 x 5 = 25 cells, 9 inside and 16 in the
    // ring.
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (int32_t i = -(r + 1); i <= r + 1; ++i)
        for (int32_t j = -(r + 1); j <= r + 1; ++j) cells.emplace_back(x + j, y + i);
    build_parallel(cells);

    out.x = x;
    out.y = y;
    out.r = r;
    out.areas.clear();
    // One area can cover several map cells, so it is added under its key only once. The plan holds
    // plain pointers, so the areas must outlive it.
    auto add = [&](int32_t cx, int32_t cy, bool border) {
        if (!inside_map(cx, cy)) return;
        std::string key;
        const Area* a = get_or_build(cx, cy, &key);
        if (!a) return;
        for (const PlanArea& p : out.areas)
            if (p.key == key) return;
        out.areas.push_back({a, std::move(key), border});
    };
    // The inner cells go first: an area that also reaches into the ring is then already listed as
    // non-border and keeps its terrain.
    for (int32_t i = -r; i <= r; ++i)
        for (int32_t j = -r; j <= r; ++j) add(x + j, y + i, false);
    for (int32_t i = -(r + 1); i <= r + 1; ++i)
        for (int32_t j = -(r + 1); j <= r + 1; ++j)
            if (std::max(std::abs(i), std::abs(j)) == r + 1) add(x + j, y + i, true);
    // Key order gives the same set of areas the same table order whatever tile they were collected
    // from, which apply_region needs to recognise an unchanged region.
    std::sort(out.areas.begin(), out.areas.end(), [](const PlanArea& a, const PlanArea& b) { return a.key < b.key; });
    return out;
}

RegionData& AreaGenerator::pack_region(RegionData& out, const RegionPlan& plan, AreaResidency& residency) const {
    out = RegionData{};
    residency.begin_pass();
    const uint32_t n = uint32_t(plan.areas.size());
    const uint32_t W = uint32_t(map_.image.width), H = uint32_t(map_.image.height);
    // With n = 2 and a 4 x 3 map, A = 40, B = 52 and G = 64.
    const uint32_t A = 8 + 16 * n, B = A + W * H, G = B + W * H;
    std::vector<uint32_t>& t = out.words;
    // Only the part before B is sized here. The biome map and the blocks are appended, so
    // cell_blocks must have W * H entries and each block 32 words for the offsets from G to hold.
    t.assign(B, 0);
    t[0] = n;
    t[1] = A;
    t[2] = W;
    t[3] = H;
    t[4] = B;
    t[5] = seed_;
    t[6] = float_bits(seed_noise_offset(seed_));
    for (int32_t b : blocks_.cell_blocks) t.push_back(b < 0 ? kNone : G + 32 * uint32_t(b));
    for (const BiomeBlock& block : blocks_.biome_blocks) t.insert(t.end(), block.words.begin(), block.words.end());

    const Window window = region_window(plan.x, plan.y);
    for (uint32_t m = 0; m < n; ++m) {
        const PlanArea& p = plan.areas[m];
        const Area& a = *p.area;
        // An index rather than a pointer, since the pushes below can reallocate t.
        const size_t rec = 8 + 16 * size_t(m);
        t[rec + 0] = uint32_t(int32_t(a.origin_x));
        t[rec + 1] = uint32_t(int32_t(a.origin_y));
        if (!p.border) {
            t[rec + 2] = uint32_t(a.terrain_w);
            t[rec + 3] = uint32_t(a.terrain_h);
            t[rec + 4] = residency.acquire_field(p.key, a.density_words);
            t[rec + 5] = residency.acquire_material(p.key, a.materials);
        }
        t[rec + 6] = uint32_t(a.scene_x);
        t[rec + 7] = uint32_t(a.scene_y);
        t[rec + 8] = uint32_t(a.scene_w);
        t[rec + 9] = uint32_t(a.scene_h);
        t[rec + 10] = uint32_t(t.size());
        for (int32_t row = 0; row < a.chunks_y; ++row)
            for (int32_t col = 0; col < a.chunks_x; ++col) {
                const int32_t c = a.chunk_index[size_t(row) * size_t(a.chunks_x) + size_t(col)];
                const bool in_window =
                    window.holds_chunk(a.scene_x + kSceneChunkSide * col, a.scene_y + kSceneChunkSide * row);
                if (c < 0 || !in_window) {
                    t.push_back(kNone);
                    continue;
                }
                // Each chunk takes 4096 entries in all three arrays, so chunk 3 starts at 12288.
                const size_t at = size_t(c) * 4096;
                t.push_back(residency.place_scene_chunks(p.key, c, a.chunk_materials.data() + at,
                                                         a.chunk_colours.data() + at, a.chunk_backgrounds.data() + at));
            }
        t[rec + 11] = a.background.empty() ? 0 : residency.acquire_background(p.key, a.background);
        t[rec + 12] = uint32_t(a.background_w);
        t[rec + 13] = uint32_t(a.background_h);
        const uint32_t R = uint32_t(t.size());
        t[rec + 14] = R;
        if (!p.border) {
            const uint32_t rules = uint32_t(a.rules.rule_count());
            t[rec + 15] = rules;
            auto block = block_of_colour_.find(a.colour);
            // Areas sharing a colour write the same block, so the last one in key order wins.
            if (block != block_of_colour_.end()) {
                t[G + 32 * size_t(block->second) + 21] = R;
                t[G + 32 * size_t(block->second) + 22] = rules;
            }
            for (float f : a.rules.words) t.push_back(float_bits(f));
            if (a.cave && block != block_of_colour_.end()) {
                const size_t bw = G + 32 * size_t(block->second);
                t[bw + 18] = residency.acquire_cave(a.name, a.cave->words);
                // A grid 3 high and 5 wide packs to 196613; the width must stay below 65536 or it
                // would run into the height.
                t[bw + 19] = uint32_t(a.cave->grid.height) * 65536u + uint32_t(a.cave->grid.width);
            }
        }
        out.keys.push_back(p.key);
        if (!p.border) {
            out.spawns[p.key] = a.spawns;
            for (int32_t cy = a.rect[1]; cy <= a.rect[3]; ++cy)
                for (int32_t cx = a.rect[0]; cx <= a.rect[2]; ++cx) {
                    if (!inside_map(cx, cy) || !map_.biome_at(cx, cy)) continue;
                    const BiomeRect* r = map_.rect_at(cx, cy);
                    // A cell inside the bounds is marked only if the map gives it exactly this
                    // rect, so one belonging to another rect is not claimed. The + 1 keeps 0 free
                    // for unowned cells.
                    if (r && r->x0 == a.rect[0] && r->y0 == a.rect[1] && r->x1 == a.rect[2] && r->y1 == a.rect[3])
                        t[A + size_t(cy) * W + size_t(cx)] = m + 1;
                }
        }
    }
    residency.end_pass();
    return out;
}

}  // namespace kr

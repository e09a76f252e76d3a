/*
 * Cuts a swaying vertical passage through the world's cells and emits rain drops at the top of the
 * GPU window. The cut clips its rows and columns to a block-aligned region round the camera,
 * empties the passage, raises the edge level of suitable cells beside it, sends changed words to
 * the read-back or to the stored cells, and finally appends a record of itself. The rain picks
 * random columns, passes over the sheltered ones and pushes a drop for the others.
 */
#include "entities/world_cut_hooks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "data/material_gpu.h"
#include "data/material_table.h"
#include "lua/entity_world.h"
#include "lua/random_unit.h"
#include "lua/seed_state.h"

namespace kr {

namespace {

constexpr uint32_t kGolden = 0x9e3779b1u;
constexpr uint32_t kEdgeMarkMask = 0x70000000u;  // the 3-bit level of bits 28-30
constexpr uint32_t kEdgeLocked = 1u << 27;       // a cell whose level the cut leaves alone
constexpr uint32_t kStaticStainable = 0x801u;    // static bit and not-stainable bit of the flag word
constexpr float kMaxLevel = 7.0f;

// floor(v / 512) * 512, in 64 bits.
int64_t block_floor(int64_t v) { return (v >= 0 ? v / 512 : -((-v + 511) / 512)) * 512; }

int32_t clamp_i32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The flags are word 1 of a material's record; an index past the records gives 0, which lacks the
// static bit and so takes no edge mark.
uint32_t material_flags(std::span<const uint32_t> records, uint32_t material) {
    const size_t at = size_t(material) * kMaterialRecordWords + 1;
    return at < records.size() ? records[at] : 0;
}

// The factor in [0.4, 0.7) that every edge cell of a row shares.
float row_factor(uint32_t row_hash, uint32_t seed) {
    uint32_t h = row_hash ^ (seed + 0x7f4a7c15u);
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    // The low 16 hash bits act as a fraction: 0 gives 0.4, 0x8000 gives 0.55 and 0xffff just under
    // 0.7.
    return float(h & 0xffffu) * 0.3f / 65536.0f + 0.4f;
}

// The edge cell's word with its level raised toward 7 by its distance d from the passage.
uint32_t raised_edge(uint32_t w, int64_t d, int32_t e, float q) {
    // The caller passes e of at least 1, so this does not divide by zero. The sway can put d up to
    // 3 beyond e, where the root exceeds 1 and the max below holds p at 0.
    const float t = float(d) / float(e);
    const float p = std::max(0.0f, (1.0f - std::sqrt(t)) * q);
    const float old_level = float((w >> 28) & 7u);
    // Closes the share p of the gap to 7, so a level never falls. With d 4, e 16 and q 0.5, p is
    // 0.25: level 0 becomes 2 (from 1.75) and level 4 becomes 5 (from 4.75).
    const long level =
        std::clamp(std::lround((1.0f - (1.0f - p) * (1.0f - old_level / kMaxLevel)) * kMaxLevel), 0L, 7L);
    return (w & ~kEdgeMarkMask) | (uint32_t(level) << 28);
}

}  // namespace

// Widens the camera point and rounds outward to multiples of 512, the high bounds being exclusive.
// For camera x 1000 the low side 722.5 gives 512 and the high side 1277.5 gives 1536.
CutRegion cut_region(CameraPoint camera) {
    auto low = [](double v) { return block_floor(trunc_to_i32(std::floor(v))); };
    auto high = [](double v) { return block_floor(trunc_to_i32(std::floor(v))) + 512; };
    return {clamp_i32(low(double(camera.x) - 213.5 - 64)), clamp_i32(low(double(camera.y) - 121 - 64)),
            clamp_i32(high(double(camera.x) + 213.5 + 64)), clamp_i32(high(double(camera.y) + 121 + 64))};
}

void cut_through_world_vertical(const WorldCutTarget& t, int x, int y_min, int y_max, double radius, double edge) {
    const int32_t r = trunc_to_i32(radius), e = trunc_to_i32(edge);
    const CutRegion region = cut_region(t.camera ? t.camera() : CameraPoint{});
    const int32_t row_begin = std::max(y_min, region.y_low), row_end = std::min(y_max, region.y_high);
    // Leaving here appends no record, whereas a cut with rows but no columns in the region is
    // still recorded.
    if (row_begin >= row_end) return;
    const int64_t col_begin = std::max<int64_t>(int64_t(x) - r - e, region.x_low);
    const int64_t col_end = std::min<int64_t>(int64_t(x) + r + e, region.x_high);
    // The multiplication binds before the xor, so cuts of one frame differ in seed as long as
    // their cut counts differ.
    const uint32_t seed = uint32_t(t.frame ? t.frame() : 0) * kGolden ^ uint32_t(t.cut_count ? t.cut_count() : 0);
    const CellReadback resident = t.cells.readback ? t.cells.readback() : CellReadback{};
    const size_t material_count = t.cells.material_count;

    for (int32_t y = row_begin; y < row_end; ++y) {
        // The passage sways by up to 3 cells either way, repeating about every 314 rows; s is
        // rounded with halves away from zero.
        const float v = 3.0f * std::sin(0.02f * float(y));
        const int64_t s = int64_t(v >= 0 ? std::floor(v + 0.5f) : std::floor(v - 0.5f));
        // The passage is the columns above left up to and including right, 2r in all: x 100, r 10
        // and s 3 empty columns 94 to 113.
        const int64_t left = x + s - r, right = x + s + r;
        const float q = row_factor(uint32_t(y) * kGolden, seed);
        for (int64_t c64 = col_begin; c64 < col_end; ++c64) {
            const int c = int(c64);
            const bool is_resident = readback_holds(resident, c, y);
            uint32_t w = 0;
            if (is_resident) {
                w = resident.cells[size_t(y - resident.origin_y) * kReadbackW + size_t(c - resident.origin_x)];
            } else {
                const std::optional<uint32_t> stored = t.stored_cell ? t.stored_cell(c, y) : std::nullopt;
                if (!stored) continue;
                w = *stored;
            }
            // Stays 0 inside the passage, which empties static and locked cells as well.
            uint32_t word = 0;
            if (c <= left || c > right) {
                const uint32_t material = w & 0xffffu;
                const bool marks = e >= 1 && material != 0 && material < material_count &&
                                   (material_flags(t.material_records, material) & kStaticStainable) == 1 &&
                                   !(w & kEdgeLocked);
                word = marks ? raised_edge(w, c <= left ? left - c : c - right, e, q) : w;
            }
            // Skips cells that were already empty and edges whose level did not rise.
            if (word == w) continue;
            if (!is_resident) {
                if (t.store_cell) t.store_cell(c, y, int32_t(word));
            } else if (word == 0) {
                // set_cell also zeroes the companion bytes of an emptied cell, while an edge cell
                // goes through write_cell_word and keeps them.
                set_cell(t.cells, c, y, 0);
            } else {
                write_cell_word(t.cells, c, y, word);
            }
        }
    }
    if (t.append_cut)
        t.append_cut({x, row_begin, row_end, r, e, region.x_low, region.y_low, region.x_high, region.y_high, seed, {}});
}

void emit_rain_particles(const RainTarget& t, int count, double width, const std::string& material, double speed_min,
                         double speed_max, double gravity) {
    const MaterialDef* m = t.materials ? t.materials->find(material) : nullptr;
    if (!m || !t.rng) return;
    const WindowOrigin o = t.window ? t.window() : WindowOrigin{};
    if (o.y >= 1500) return;
    double wind = 0;
    // Wind stays 0 without a world state entity or component; with several components the last one
    // read counts.
    if (t.world && t.world->world_state_entity() != 0)
        for (int c : t.world->get_components(t.world->world_state_entity(), "WorldStateComponent", "", true))
            wind = std::atof(t.world->get_component_value(c, "wind", false).str_value.c_str());
    const bool valid = m->index >= 0 && size_t(m->index) < t.materials->size();
    const uint32_t colour = valid ? (m->graphics_color ? m->graphics_color : m->wang_color) & 0xffffffu : 0xffffffu;
    if (count > kMaxRainDropsPerCall) {
        std::fprintf(stderr, "GameEmitRainParticles: %d drops asked for, %d tried%c", count, kMaxRainDropsPerCall,
                     '\n');
        count = kMaxRainDropsPerCall;
    }
    for (int i = 0; i < count; ++i) {
        // Spreads the drops over the window and a margin of width on both sides.
        const double px = o.x - width + random_unit(*t.rng) * (2 * width + kReadbackW);
        bool sheltered = false;
        // Samples 16 cells, 32 rows apart, from the window's top row to 480 rows above it. A
        // sheltered drop is not replaced, so fewer than count may be pushed.
        for (int k = 0; k < 16 && !sheltered; ++k)
            sheltered = t.cell_material_at && t.cell_material_at(trunc_to_i32(std::floor(px)), o.y - 32 * k) > 0;
        if (sheltered) continue;
        const double vy = (random_unit(*t.rng) * (speed_max - speed_min) + speed_min) / 60;
        // Varies the wind by a factor from 0.8 to 1.2: wind 0.6 gives a vx between 0.8 and 1.2.
        // Speeds are divided by 60 and gravity by 60 squared, which keeps them in one time unit.
        const double vx = (random_unit(*t.rng) * 0.4 + 0.8) * wind * 100 / 60;
        if (t.push_drop)
            t.push_drop({float(px), float(o.y + 1), float(vx), float(vy), float(gravity / 3600), colour, m->index});
    }
}

}  // namespace kr

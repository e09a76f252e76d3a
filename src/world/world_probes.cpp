/*
 * Answers terrain, cell class and sky light questions from biome data, one 64-cell block at a
 * time. A probe first finds its biome, then reads that biome's flags and gradient lines.
 * install_world_probes puts the answers into the shared callbacks. column_sky_light goes back
 * through the coarse_terrain callback, so that one must be filled before it is called.
 */
#include "world/world_probes.h"

#include <algorithm>
#include <cmath>

#include "world/biome_map.h"

namespace kr {

namespace {

int wrap_column(const BiomeMap& map, int cx) {
    const int w = map.image.width;
    // C++ remainders keep the sign, hence the second one: with w = 70, cx = -1 gives 69.
    return (w + cx % w) % w;
}

// The biome of the probe's biome cell, taken at the cell's top-left corner so
// that it follows the cell's ragged border.
const BiomeInfo* probe_biome(const BiomeMap& map, int px, int py) {
    if (map.image.width <= 0 || map.image.height <= 0) return nullptr;
    const int x = 64 * px, y = 64 * py;
    int cx, cy;
    // The shifts round down to a multiple of 512, also below zero: px = -1 gives -64, then -512.
    map.cell_of((x >> 9) << 9, (y >> 9) << 9, cx, cy);
    return map.biome_at(wrap_column(map, cx), cy);
}

}  // namespace

WorldCallbacks& world_callbacks() {
    static WorldCallbacks callbacks;
    return callbacks;
}

void install_world_probes(const BiomeMap& map) {
    WorldCallbacks& c = world_callbacks();
    c.coarse_terrain = [&map](int px, int py) { return coarse_terrain_at(map, px, py); };
    c.column_sky_light = column_sky_light;
    c.coarse_cell_class = [&map](int px, int py) { return coarse_cell_class(map, px, py); };
}

bool biome_solid_below_line(const BiomeInfo& b, double world_x, double depth) {
    double s = b.mGradientStartY, e = b.mGradientEndY;
    if (b.mGradientAddNoise == 3) {
        const double d = (world_x - b.mGradientSlopeStartX) * b.mGradientSlopeDelta;
        s += d;
        e += d;
    }
    // Gradient lines at 100 and 300 put the limit at 190; depth 190 itself is still open.
    return float(depth) > float((e - s) * double(0.45f) + s);
}

int32_t coarse_terrain_at(const BiomeMap& map, int px, int py) {
    const BiomeInfo* b = probe_biome(map, px, py);
    // These flags win over light injection, topology and forced terrain, so their order matters.
    if (!b || b->coarse_map_not_terrain || b->coarse_map_cell_count_always_zero) return 0;
    if (b->coarse_map_inject_light) return -1;
    if (!b->topology_type.empty() || b->coarse_map_force_terrain) return 255;
    return biome_solid_below_line(*b, 64.0 * px, 64.0 * py) ? 255 : 0;
}

int32_t coarse_cell_class(const BiomeMap& map, int px, int py) {
    const BiomeInfo* b = probe_biome(map, px, py);
    if (!b) return 0;
    if (b->coarse_map_not_terrain || b->coarse_map_cell_count_always_zero) return 2;
    return b->coarse_map_inject_light ? 1 : 0;
}

float column_sky_light(double x, int y) {
    const int c = int(std::floor(std::clamp(x, -1e9, 1e9) / 64.0));
    const auto& terrain = world_callbacks().coarse_terrain;
    float light = 1.0f;
    // Starts at y = -7168; at or above that height the light stays 1.
    for (int r = -112; 64LL * r < y; ++r) {
        const int32_t d = terrain(c, r);
        // Solid blocks take 1 to about 0.63, 0.26 and then 0; a negative answer restores full
        // light.
        light = d < 0 ? 1.0f : std::max(0.0f, light - float(d) * kSkySolidityLoss);
    }
    return light;
}

const BiomeBlock* biome_block_at(const BiomeMap& map, const BiomeBlockTable& table, int cx, int cy) {
    const int w = map.image.width, h = map.image.height;
    if (w <= 0 || h <= 0) return nullptr;
    // Rows stop at the map's edges, while columns wrap around.
    cy = std::clamp(cy, 0, h - 1);
    cx = wrap_column(map, cx);
    const size_t cell = size_t(cy) * size_t(w) + size_t(cx);
    if (cell >= table.cell_blocks.size()) return nullptr;
    const int32_t i = table.cell_blocks[cell];
    if (i < 0 || size_t(i) >= table.biome_blocks.size()) return nullptr;
    return &table.biome_blocks[size_t(i)];
}

}  // namespace kr

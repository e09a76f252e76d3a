/*
 * Walks down one 64-unit column of the biome map from the top of the world to y and lets each
 * solid step take away light. Bands of 512 units share one biome, and each is tested in eight
 * steps of 64. A biome that injects light restores full light at that step, so solid ground above
 * it no longer counts.
 */
#include "sky/sky_light.h"

#include <algorithm>
#include <cmath>

#include "world/biome_map.h"
#include "world/world_probes.h"

namespace kr {

float sky_light_at(const BiomeMap& map, double x, double y) {
    constexpr float kOpenSky = 0.033333335f;
    // NaN would pass through the clamp into the integer casts, and a zero width would divide by
    // zero in the wrap below.
    if (std::isnan(x) || std::isnan(y) || map.image.width <= 0) return 0.0f;
    // Far outside the map every band repeats the edge rows; the clamp only
    // keeps the arithmetic in range.
    x = std::clamp(x, -1e9, 1e9);
    y = std::clamp(y, -1e9, 1e9);
    const long long column = (long long)std::floor(x / 64.0) * 64;
    const int band_x = int((long long)std::floor(double(column) / 512.0) * 512);
    const long long last_band = (long long)std::floor(y / 512.0) * 512;
    const int w = map.image.width;
    float light = 1.0f;
    for (long long t = -kBiomeMapWorldTop; t <= last_band; t += 512) {
        int cx, cy;
        map.cell_of(band_x, int(t), cx, cy);
        // Wraps the column around the map, negative ones too: with w = 70, cx = -1 gives 69.
        const BiomeInfo* b = map.biome_at((w + cx % w) % w, cy);
        for (int i = 0; i < 8; ++i) {
            const double depth = double(t + 64 * i);
            float h = 0.0f;
            if (!b || b->coarse_map_not_terrain || b->coarse_map_cell_count_always_zero) {
                h = 0.0f;
            } else if (b->coarse_map_inject_light) {
                light = 1.0f;
            } else if (!b->topology_type.empty() || b->coarse_map_force_terrain ||
                       biome_solid_below_line(*b, double(column), depth)) {
                h = 255.0f;
            }
            light = std::max(light - h * kSkySolidityLoss, 0.0f);
            // Stops after the step that holds y: for y = 100 that is the one from 64 to 128.
            if (depth + 64.0 > y) return light * kOpenSky;
        }
    }
    return light * kOpenSky;
}

}  // namespace kr

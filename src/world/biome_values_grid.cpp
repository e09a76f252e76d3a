// The per-map-cell grid of biome values that the engine's per-tick steps read.
#include <vector>

#include "world/biome_map.h"
#include "world/biome_modifiers.h"

namespace kr {

const BiomeValues& biome_values_at(const BiomeMap& map, double x, double y) {
    static const BiomeValues kDefaults;
    static const BiomeMap* built_for = nullptr;
    static std::vector<BiomeValues> grid;
    const int w = map.image.width, h = map.image.height;
    // The grid is filled once per map and recognised by the map's address alone, so the modifier
    // table has to be filled before the first call for a map. Asking about another map refills the
    // grid, which ends references handed out for the earlier one.
    if (built_for != &map) {
        grid.assign(size_t(w) * size_t(h), BiomeValues{});
        for (int cy = 0; cy < h; ++cy)
            for (int cx = 0; cx < w; ++cx)
                if (const BiomeInfo* b = map.biome_at(cx, cy))
                    grid[size_t(cy) * w + cx] = biome_values(b->biome_filename);
        built_for = &map;
    }
    const int cx = biome_cell_x(x), cy = biome_cell_y(y);
    if (cx < 0 || cy < 0 || cx >= w || cy >= h) return kDefaults;
    return grid[size_t(cy) * w + cx];
}

}  // namespace kr

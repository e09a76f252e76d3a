#pragma once
// Coarse probes of the generated world over the biome map and its topology
// blocks, for the engine's sky columns, terrain check and script hooks. A
// probe (px, py) stands for the 64 x 64 world cells from (64 px, 64 py).
#include <cstdint>
#include <functional>
#include <vector>

#include "world/biome_block.h"

namespace kr {

class BiomeMap;
struct BiomeInfo;

// The blocks of the distinct biomes and, per map cell (row-major), the index
// of its block or -1.
struct BiomeBlockTable {
    std::vector<BiomeBlock> biome_blocks;
    std::vector<int32_t> cell_blocks;
};

// The process-wide probe callbacks the engine installs over its generator.
// Sky light lost per unit of solidity (0 to 255) of a 64-cell block passed
// on the way down: a fully solid block takes a little over a third.
inline constexpr float kSkySolidityLoss = 0.0014453125f;

struct WorldCallbacks {
    std::function<int32_t(int px, int py)> coarse_terrain = {};
    std::function<float(double x, int y)> column_sky_light = {};
    std::function<int32_t(int px, int py)> coarse_cell_class = {};
};
WorldCallbacks& world_callbacks();
// Fills the callbacks over a map that outlives them.
void install_world_probes(const BiomeMap& map);

// 0 open, 255 solid, -1 a biome that lets the sky light in again.
int32_t coarse_terrain_at(const BiomeMap& map, int px, int py);
// 0 ordinary, 1 light-injecting, 2 never terrain.
int32_t coarse_cell_class(const BiomeMap& map, int px, int py);
// The sky light of a 64-cell column down to world y, through the coarse-terrain callback.
float column_sky_light(double x, int y);
const BiomeBlock* biome_block_at(const BiomeMap& map, const BiomeBlockTable& table, int cx, int cy);

// Whether a biome without its own topology is solid at a depth, from its
// gradient lines (shifted along the slope for mode 3): deeper than 45% of the band.
bool biome_solid_below_line(const BiomeInfo& b, double world_x, double depth);

}  // namespace kr

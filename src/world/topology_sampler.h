#pragma once
// The host form of the terrain kernel's topology evaluation: the gradient
// between a biome's two lines, its inside noise and the terrain density.
#include <cstdint>
#include <functional>

#include "world/biome_block.h"

namespace kr {

struct CaveGrid;

struct TopologySampler {
    // The block of a biome-map cell, or null.
    std::function<const BiomeBlock*(int cx, int cy)> block_at = {};

    float gradient_at(int x, int y, uint32_t seed) const;
    float inside_noise_at(int x, int y, uint32_t seed) const;
    float density_at(int x, int y, uint32_t seed, const CaveGrid* cave) const;

private:
    const BiomeBlock* block_of(int x, int y) const;
};

}  // namespace kr

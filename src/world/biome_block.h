#pragma once
// The 32-word topology record of a biome, as the terrain kernel reads it, and
// its evaluation on the host: the gradient lines and the inside noise.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kr {

class Wak;

// Flag bits of word 0.
enum BiomeBlockFlags : uint32_t {
    kBlockNoWangTemplate = 1u << 0,
    kBlockInsideFbm = 1u << 1,
    kBlockInsideSquared = 1u << 2,
    kBlockInsideClamped = 1u << 3,
    kBlockInsideScaled = 1u << 4,
    kBlockInsideForceInside = 1u << 5,
    kBlockInsideOffsetBySeed = 1u << 6,
};

// Word indexes.
enum BiomeBlockWord : int {
    kWordFlags = 0,
    kWordInsideScaleX = 1,
    kWordInsideScaleY = 2,
    kWordInsideScaleMin = 3,
    kWordInsideScaleMax = 4,
    kWordInsideOffsetX = 5,
    kWordInsideOffsetY = 6,
    kWordInsideAddValue = 7,
    kWordMultiplierGradient = 8,
    kWordMultiplierPerlin = 9,
    kWordMultiplierExtraPerlin = 10,
    kWordGradientStartY = 11,
    kWordGradientEndY = 12,
    kWordGradientSlopeStartX = 13,
    kWordGradientSlopeDelta = 14,
    kWordGradientNoiseScale = 15,
    kWordGradientLowNoise = 16,
    kWordGradientHighNoise = 17,
    kWordRegionSlot = 18,
    kWordEdgeFlags = 20,
};

struct BiomeBlock {
    std::array<uint32_t, 32> words{};

    float f(int word) const;
    uint32_t flags() const { return words[kWordFlags]; }
    int noise_type() const { return int((words[kWordFlags] >> 8) & 15u); }
    int inside_noise_type() const { return int((words[kWordFlags] >> 12) & 15u); }
    int add_noise_mode() const { return int((words[kWordFlags] >> 16) & 15u); }

    void gradient_range(float x, float offset, float& start, float& end) const;
    float inside_noise(float x, float y, uint32_t seed) const;

    static BiomeBlock from_words(const std::vector<uint32_t>& w);
};

// The 32 words of a biome file's Topology; defaults where the file or the
// element is missing. Never throws for a missing file.
std::vector<uint32_t> build_biome_block(const Wak& archive, const std::string& biome_path);

}  // namespace kr

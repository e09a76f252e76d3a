#pragma once
#include <cstdint>
#include <random>

namespace kr {

// A double in [0, 1) from two draws of the engine: 53 random bits, the upper
// 32 from the second draw, the lower 21 from the top of the first.
double random_unit(std::mt19937& engine);

// The same from two given draws, first a then b.
double random_unit_from_draws(uint32_t a, uint32_t b);

}  // namespace kr

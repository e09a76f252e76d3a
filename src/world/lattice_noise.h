#pragma once
// The lattice noise functions of the terrain: gradient (Perlin), value and
// simplex noise on fixed permutation tables, single precision throughout.
// Written in the plain arithmetic the terrain kernel uses, so that the host
// and the GPU compute the same numbers.
#include <cstdint>

namespace kr {

// The permutation tables, each stored twice in a row (512 entries).
const uint8_t* lattice_table_a();  // stb_perlin's random table
const uint8_t* lattice_table_b();  // Ken Perlin's improved-noise permutation

float noise2_perlin(float x, float y);
float noise2_value(float x, float y);
float noise2_simplex(float x, float y);

}  // namespace kr

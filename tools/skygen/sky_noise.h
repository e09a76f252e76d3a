#pragma once
// Smooth value noise for the sky pictures, repeating across: every picture
// wraps around horizontally, so its noise must too.
#include <cstdint>

namespace kr {

// Value noise in 0..1 at (x, y) on a lattice of `cell` pixels that repeats
// every `period` lattice steps across; seed picks the lattice values.
double wrapped_value_noise(double x, double y, int cell, int period, uint32_t seed);

// Four octaves of it, each of half the cell and half the weight; 0..1.
double wrapped_fbm(double x, double y, int cell, int period, uint32_t seed);

}  // namespace kr

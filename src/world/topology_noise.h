#pragma once
// The noise functions the biome topology shares with the terrain kernel and
// the biome borders. None takes a seed: the world seed enters as an offset.
#include <cstdint>

namespace kr {

// Classic two-dimensional simplex noise in double precision, about [-1, 1].
double simplex_noise_2d(double x, double y);
// Four octaves of simplex noise on a rotated lattice, single precision between octaves.
float simplex_fbm_2d(float x, float y);
// Four octaves of a noise on the rotated lattice: lacunarities 2.02, 2.33,
// 2.01, amplitudes 0.5, 0.25, 0.125, 0.0625, normalised by their sum.
template <class Noise>
inline float fbm_octaves(Noise noise, float x, float y) {
    constexpr float kLacunarity[3] = {2.02f, 2.33f, 2.01f};
    float n = 0.5f * noise(x, y);
    float a = 0.25f;
    for (float lac : kLacunarity) {
        float xr = (0.84147f * x + 0.5403f * y) * lac;
        float yr = (0.5403f * x - 0.84147f * y) * lac;
        n += noise(xr, yr) * a;
        a *= 0.5f;
        x = xr;
        y = yr;
    }
    return n / 0.9375f;
}

// Hash-based value noise of the lattice cell n with fractions (fx, fy), in [0, 1).
float value_noise_2d(float n, float fx, float fy);
// The inside noise of a topology: 5 simplex, 6 Perlin, 7 value, 8 lattice simplex, else 0.
float noise_by_type(int type, float x, float y);
// The world seed's offset of the gradient lines.
float seed_noise_offset(uint32_t seed);

}  // namespace kr

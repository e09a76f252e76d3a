/*
 * Computes noise values from plain coordinates, with no state kept between calls. The simplex
 * function picks the gradients of its three triangle corners through a shared permutation table;
 * the four-octave sum and type 5 of the dispatcher are built on it. The value noise hashes a cell
 * number with a sine instead, and the last function turns a seed into a coordinate offset.
 */
#include "world/topology_noise.h"

#include <cmath>

#include "lua/seed_state.h"
#include "world/lattice_noise.h"

namespace kr {

namespace {

constexpr double kF2 = 0.3660254037844386;
constexpr double kG2 = 0.21132486540518713;

constexpr int kGrad3[12][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0},
                               {1, 0}, {-1, 0}, {0, 1},  {0, -1},  {0, 1}, {0, -1}};

inline double corner(int g, double dx, double dy) {
    double t = 0.5 - dx * dx - dy * dy;
    if (t < 0.0) return 0.0;
    t *= t;
    return t * t * (kGrad3[g][0] * dx + kGrad3[g][1] * dy);
}

inline float fract(float v) { return v - std::floor(v); }

inline float hash_unit(float k) { return fract(std::sin(k) * 43758.547f); }

}  // namespace

double simplex_noise_2d(double x, double y) {
    const uint8_t* perm = lattice_table_b();
    double s = (x + y) * kF2;
    int i = int(std::floor(x + s)), j = int(std::floor(y + s));
    double t = double(i + j) * kG2;
    double x0 = x - (double(i) - t), y0 = y - (double(j) - t);
    // The larger fraction decides which triangle of the cell holds the point; a tie takes the
    // corner (0, 1).
    int i1 = x0 > y0 ? 1 : 0, j1 = x0 > y0 ? 0 : 1;
    double x1 = x0 - i1 + kG2, y1 = y0 - j1 + kG2;
    double x2 = x0 - 1.0 + 2.0 * kG2, y2 = y0 - 1.0 + 2.0 * kG2;
    // Masking to 0..255 bounds the largest index below at 255 + 1 + 255 = 511, so the table must
    // hold 512 entries.
    int ii = i & 255, jj = j & 255;
    int g0 = perm[ii + perm[jj]] % 12;
    int g1 = perm[ii + i1 + perm[jj + j1]] % 12;
    int g2 = perm[ii + 1 + perm[jj + 1]] % 12;
    return 70.0 * (corner(g0, x0, y0) + corner(g1, x1, y1) + corner(g2, x2, y2));
}

float simplex_fbm_2d(float x, float y) {
    return fbm_octaves([](float u, float v) { return float(simplex_noise_2d(u, v)); }, x, y);
}

float value_noise_2d(float n, float fx, float fy) {
    // Callers number cells as row * 57 + column, so n + 1 is the right neighbour and n + 57 the
    // same column one row on.
    float a = hash_unit(n), b = hash_unit(n + 1.0f);
    float c = hash_unit(n + 57.0f), d = hash_unit(n + 58.0f);
    float top = a + (b - a) * fx;
    float bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

float noise_by_type(int type, float x, float y) {
    switch (type) {
    case 5: return float(simplex_noise_2d(x, y));
    case 6: return noise2_perlin(x, y);
    case 7: return noise2_value(x, y);
    case 8: return noise2_simplex(x, y);
    default: return 0.0f;
    }
}

float seed_noise_offset(uint32_t seed) {
    // The first step divides the seed as an unsigned number, the others as the generator does.
    int32_t first = int32_t(16807u * seed - (seed / 127773u) * 2147483647u);
    // A result of zero or less gains the modulus, so seed 0 starts from 2147483647.
    double v = double(first <= 0 ? int32_t(uint32_t(first) + 2147483647u) : first);
    park_miller_next(v);
    park_miller_next(v);
    return float(v * 4.656612875e-10) * 200000.0f - 100000.0f;
}

}  // namespace kr

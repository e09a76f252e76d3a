/*
 * Hashes lattice points to fixed pseudo-random values and blends the four around a point with an
 * eased weight. The layered form sums up to four such samples and divides by their total weight,
 * keeping the result in 0..1.
 */
#include "skygen/sky_noise.h"

#include <cmath>

namespace kr {

namespace {

double lattice(int64_t x, int64_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return double(h & 0xFFFFFF) / double(0xFFFFFF);
}

double smooth(double t) { return t * t * (3 - 2 * t); }

}  // namespace

double wrapped_value_noise(double x, double y, int cell, int period, uint32_t seed) {
    const double gx = x / cell, gy = y / cell;
    const double fx = std::floor(gx), fy = std::floor(gy);
    // The remainder keeps the sign of v, so -1 with period 4 needs the added period to become 3.
    const auto wrap = [period](int64_t v) { return ((v % period) + period) % period; };
    const int64_t x0 = wrap(int64_t(fx)), x1 = wrap(int64_t(fx) + 1), y0 = int64_t(fy);
    const double tx = smooth(gx - fx), ty = smooth(gy - fy);
    const double top = lattice(x0, y0, seed) + (lattice(x1, y0, seed) - lattice(x0, y0, seed)) * tx;
    const double low = lattice(x0, y0 + 1, seed) + (lattice(x1, y0 + 1, seed) - lattice(x0, y0 + 1, seed)) * tx;
    return top + (low - top) * ty;
}

double wrapped_fbm(double x, double y, int cell, int period, uint32_t seed) {
    double sum = 0, weight = 0.5, total = 0;
    for (int octave = 0; octave < 4 && cell >= 1; ++octave) {
        sum += wrapped_value_noise(x, y, cell, period, seed + uint32_t(octave)) * weight;
        total += weight;
        weight *= 0.5;
        cell /= 2;
        // Doubling the period as the cell halves keeps the repeat width: 64 * 4 and 32 * 8 are
        // both 256.
        period *= 2;
    }
    return sum / total;
}

}  // namespace kr

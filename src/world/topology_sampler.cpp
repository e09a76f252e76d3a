/*
 * Evaluates terrain density at a world position from the biome block found there. The density
 * starts at 1 or at a cave value, is scaled by the vertical gradient between the block's two
 * lines, and then gains inside noise and, where it is dense, detail noise. The block lookup is a
 * callback set by the owner; when it is unset or returns null, the results are 0.
 */
#include "world/topology_sampler.h"

#include <cmath>

#include "world/biome_map.h"
#include "world/caves.h"
#include "world/lattice_noise.h"
#include "world/topology_noise.h"

namespace kr {

namespace {

inline float smooth(float q) { return q * q * (3.0f - 2.0f * q); }

// The detail noise of the densest terrain, by the block's noise type.
float detail_noise(const BiomeBlock& b, int x, int y) {
    const float fx = float(x), fy = float(y);
    // This noise type takes its simplex coordinates from a cosine of x and a sine of y, with a
    // radius c that the value noise varies.
    if ((b.flags() & 0xf00u) == 0x300u) {
        const float X = fx * 0.02f, Y = fy * 0.021f;
        const float k = std::floor(Y) * 57.0f + std::floor(X);
        const float A = value_noise_2d(k, smooth(X - std::floor(X)), smooth(Y - std::floor(Y))) * 0.05f + 0.05f;
        const float c = 1024.0f * 0.5f * 0.06f * A;
        return float(simplex_noise_2d(std::cos(fx / 1024.0f) * c, std::sin(fy / 1024.0f) * c));
    }
    const float X = fx * 0.025f, Y = fy * 0.025f;
    const float flx = std::floor(X), fly = std::floor(Y);
    const int ix = int(flx), iy = int(fly);
    const float ux = X - flx, uy = Y - fly;
    const float smx = smooth(ux), smy = smooth(uy);
    // Even cells go from the smoothed weight at their low edge to the linear one at their high
    // edge, and odd cells the reverse, so neighbours meet with the same kind of weight. For ux =
    // 0.25, smx is 0.15625, giving about 0.180 in an even cell and 0.227 in an odd one.
    const float sx = (ix & 1) == 0 ? (ux - smx) * ux + smx : (smx - ux) * ux + ux;
    const float sy = (iy & 1) == 0 ? (uy - smy) * uy + smy : (smy - uy) * uy + uy;
    const float A = value_noise_2d(float(iy * 57 + ix), sx, sy) * 0.05f + 0.05f;
    return noise2_simplex(fx * 0.01f * A, fy * 0.01f * A);
}

}  // namespace

const BiomeBlock* TopologySampler::block_of(int x, int y) const {
    if (!block_at) return nullptr;
    return block_at(biome_cell_x(x), biome_cell_y(y));
}

float TopologySampler::gradient_at(int x, int y, uint32_t seed) const {
    const int cx = biome_cell_x(x), cy = biome_cell_y(y);
    const BiomeBlock* b = block_at ? block_at(cx, cy) : nullptr;
    if (!b) return 0.0f;
    const float o = seed_noise_offset(seed);
    float start, end;
    b->gradient_range(float(x), o, start, end);
    const int lx = x & 511;
    if (float(y) <= 380.0f && lx <= 41) {
        const BiomeBlock* left = block_at(cx - 1, cy);
        if (left && left != b) {
            float ls, le;
            left->gradient_range(float(x), o, ls, le);
            // At column 0 the lines are wholly the left block's and at column 41 wholly this
            // block's, which avoids a step at the border.
            const float t = 1.0f - float(lx) / 41.0f;
            start += (ls - start) * t;
            end += (le - end) * t;
        }
    }
    const float fy = float(y);
    if (fy <= start) return 0.0f;
    if (fy >= end || end == start) return 1.0f;
    // With start 100 and end 300, y = 150 gives 0.25.
    return (fy - start) / (end - start);
}

float TopologySampler::inside_noise_at(int x, int y, uint32_t seed) const {
    const BiomeBlock* b = block_of(x, y);
    return b ? b->inside_noise(float(x), float(y), seed) : 0.0f;
}

float TopologySampler::density_at(int x, int y, uint32_t seed, const CaveGrid* cave) const {
    const BiomeBlock* b = block_of(x, y);
    if (!b) return 0.0f;
    float f = 1.0f;
    if (cave) {
        const float g = float(double(float(double(x) * 0.49162514 + 2560.0)) * 0.1);
        const float h = float(double(float(double(y) * 0.49162514 + 0.0017562520557627597)) * 0.1);
        f = cave->sample(g, h);
        // The noise is weighted by 1 - f, so it fades out as the cave value nears 1.
        if (f < 1.0f) f += float(simplex_noise_2d(g, h)) * (1.0f - f) * 0.495f;
        if (f <= 0.0f) return 0.0f;
    }
    f *= gradient_at(x, y, seed);
    const float p = b->f(kWordMultiplierPerlin);
    float l = 0.0f, m = 0.0f;
    if (f > 0.51f && p != 0.0f) {
        l = b->inside_noise(float(x), float(y), seed);
        // Rescales f from 0.5..1 to 0..1, so f = 0.75 gives 0.5.
        m = (f - 0.5f) * 2.0f;
    }
    float a = 0.0f;
    if (f > 0.85f) {
        a = b->f(kWordInsideAddValue);
        const float t = detail_noise(*b, x, y);
        // The blend weight is 0.5 at f = 0.9 and 1 at f = 0.95; it is not clamped, so at f = 1 it
        // reaches 1.5.
        f = f + (t * f - f) * ((f - 0.85f) / 0.1f);
    }
    // Uses f as the detail step left it, so the two steps cannot be swapped. The weight grows with
    // depth: y = 500 gives 0.5.
    if (b->flags() & kBlockInsideForceInside) l = l + (l * f - l) * (float(y) * 0.001f);
    return p * m * l + f * b->f(kWordMultiplierGradient) + a;
}

}  // namespace kr

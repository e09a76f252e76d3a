#ifndef KR_TERRAIN_TOPOLOGY_GLSL
#define KR_TERRAIN_TOPOLOGY_GLSL
// A biome's topology from its block in the region table: the gradient between
// its two lines, the inside noise and the terrain density, as the host's
// TopologySampler computes them (world/topology_sampler.cpp, biome_block.cpp).
// Needs tileMap and areaPool0 (the cave grids).
#include "region_table.glsl"
#include "terrain_noise.glsl"

float block_f(uint b, uint word) { return region_float(b + word); }

// The start and end lines of block b's gradient at column x.
vec2 gradient_range(uint b, float x, float offset)
{
    vec2 line = vec2(block_f(b, 11u), block_f(b, 12u));
    uint mode = (tileMap[b] >> 16) & 15u;
    if (mode == 0u)
        return line;
    if (mode == 3u)
        return line + (x - block_f(b, 13u)) * block_f(b, 14u);
    float scale = block_f(b, 15u);
    float u = (x + offset) * scale;
    vec2 r;
    // The start line takes fractal noise in mode 2, the end line always plain simplex noise.
    [[dont_unroll]] for (int k = 0; k < 2; ++k)
        r[k] = layered_noise(5u, u, scale * line[k], k == 0 && mode == 2u) * block_f(b, 16u + uint(k)) + line[k];
    return r;
}

float gradient_at(uint b, ivec2 cell, int x, int y)
{
    float o = region_float(kRegionSeedOffset);
    int lx = x & 511;
    uint left = float(y) <= 380.0 && lx <= 41 ? region_block(cell - ivec2(1, 0)) : kNoWord;
    bool blend = left != kNoWord && left != b;
    // The cell's own lines, then blended towards the left neighbour's across its left edge.
    vec2 r = vec2(0.0), own = vec2(0.0);
    [[dont_unroll]] for (int k = 0; k < (blend ? 2 : 1); ++k) {
        r = gradient_range(k == 0 ? b : left, float(x), o);
        if (k == 0)
            own = r;
    }
    if (blend)
        r = own + (r - own) * (1.0 - float(lx) / 41.0);
    float fy = float(y);
    if (fy <= r.x)
        return 0.0;
    if (fy >= r.y || r.y == r.x)
        return 1.0;
    return (fy - r.x) / (r.y - r.x);
}

float inside_noise(uint b, float x, float y)
{
    uint fl = tileMap[b];
    float u = x * 0.052434418 * block_f(b, 1u) + 0.1 + block_f(b, 5u);
    float v = y * 0.052434418 * block_f(b, 2u) + 0.1 + block_f(b, 6u);
    if ((fl & 64u) != 0u) {
        float seed = float(tileMap[kRegionSeed]);
        u += seed * 1.312e-5;
        v += seed * 2.331e-5;
    }
    uint type = (fl >> 12) & 15u;
    float n = layered_noise(type, u, v, (fl & 2u) != 0u);
    if ((fl & 4u) != 0u)
        n = n * n;
    if ((fl & 8u) != 0u)
        n = max(min(n, block_f(b, 4u)), block_f(b, 3u));
    if ((fl & 16u) != 0u)
        n = (block_f(b, 4u) - block_f(b, 3u)) * (0.5 * n + 0.5) + block_f(b, 3u);
    return n;
}

// The detail noise of the densest terrain, by the block's noise type.
float detail_noise(uint b, int x, int y)
{
    float fx = float(x), fy = float(y);
    if ((tileMap[b] & 0xF00u) == 0x300u) {
        float X = fx * 0.02, Y = fy * 0.021;
        float k = floor(Y) * 57.0 + floor(X);
        float A = value_noise_2d(k, smooth_unit(X - floor(X)), smooth_unit(Y - floor(Y))) * 0.05 + 0.05;
        float c = 1024.0 * 0.5 * 0.06 * A;
        return simplex_noise_2d(cos(fx / 1024.0) * c, sin(fy / 1024.0) * c);
    }
    float X = fx * 0.025, Y = fy * 0.025;
    float flx = floor(X), fly = floor(Y);
    int ix = int(flx), iy = int(fly);
    float ux = X - flx, uy = Y - fly;
    float smx = smooth_unit(ux), smy = smooth_unit(uy);
    float sx = (ix & 1) == 0 ? (ux - smx) * ux + smx : (smx - ux) * ux + ux;
    float sy = (iy & 1) == 0 ? (uy - smy) * uy + smy : (smy - uy) * uy + uy;
    float A = value_noise_2d(float(iy * 57 + ix), sx, sy) * 0.05 + 0.05;
    return noise2_simplex(fx * 0.01 * A, fy * 0.01 * A);
}

// The cave grid of block b at grid coordinates (g, h): smooth blend of four
// cells, wrapping at the grid's edges.
float cave_sample(uint b, float g, float h)
{
    uint at = tileMap[b + kBlockCave];
    uint size = tileMap[b + kBlockCaveSize];
    int w = int(size & 0xFFFFu), ht = int(size >> 16);
    if (w <= 0 || ht <= 0)
        return 0.0;
    float fi = floor(g), fj = floor(h);
    int i = int(fi), j = int(fj);
    float fx = g - fi, fy = h - fj;
    float wx = (3.0 - 2.0 * fx) * fx * fx, wy = (3.0 - 2.0 * fy) * fy * fy;
    int x0 = i % w, x1 = (i + 1) % w, y0 = j % ht, y1 = (j + 1) % ht;
    x0 += x0 < 0 ? w : 0;
    x1 += x1 < 0 ? w : 0;
    y0 += y0 < 0 ? ht : 0;
    y1 += y1 < 0 ? ht : 0;
    float v00 = uintBitsToFloat(areaPool0[at + uint(y0 * w + x0)]);
    float v10 = uintBitsToFloat(areaPool0[at + uint(y0 * w + x1)]);
    float v01 = uintBitsToFloat(areaPool0[at + uint(y1 * w + x0)]);
    float v11 = uintBitsToFloat(areaPool0[at + uint(y1 * w + x1)]);
    float top = v00 + (v10 - v00) * wx;
    float bottom = v01 + (v11 - v01) * wx;
    return top + (bottom - top) * wy;
}

// The terrain density of world cell (x, y) in the biome of block b.
float topology_density(uint b, ivec2 cell, int x, int y)
{
    float f = 1.0;
    if (tileMap[b + kBlockCave] != kNoWord) {
        float g = (float(x) * 0.49162514 + 2560.0) * 0.1;
        float h = (float(y) * 0.49162514 + 0.0017562520557627597) * 0.1;
        f = cave_sample(b, g, h);
        if (f < 1.0)
            f += simplex_noise_2d(g, h) * (1.0 - f) * 0.495;
        if (f <= 0.0)
            return 0.0;
    }
    f *= gradient_at(b, cell, x, y);
    float p = block_f(b, 9u);
    float l = 0.0, m = 0.0;
    if (f > 0.51 && p != 0.0) {
        l = inside_noise(b, float(x), float(y));
        m = (f - 0.5) * 2.0;
    }
    float a = 0.0;
    if (f > 0.85) {
        a = block_f(b, 7u);
        float t = detail_noise(b, x, y);
        f = f + (t * f - f) * ((f - 0.85) / 0.1);
    }
    if ((tileMap[b] & 32u) != 0u)
        l = l + (l * f - l) * (float(y) * 0.001);
    return p * m * l + f * block_f(b, 8u) + a;
}
#endif

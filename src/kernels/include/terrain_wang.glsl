#ifndef KR_TERRAIN_WANG_GLSL
#define KR_TERRAIN_WANG_GLSL
// An area's wang terrain from its planes in the pools: the density plane in
// areaPool0 (float bits), the material plane in areaPool1 (index + 1), both
// wrapping at their edges; the same sampling as the host's WangTerrain::sample
// (world/wang_terrain.cpp). Needs tileMap, areaPool0, areaPool1 and matWang.
#include "region_table.glsl"
#include "terrain_noise.glsl"
#include "terrain_rules.glsl"

struct WangPlanes {
    int w, h;
    uint density, materials;
};

int wrap_index(int v, int n)
{
    int r = v % n;
    return r < 0 ? r + n : r;
}

float wang_density(WangPlanes p, float u, float v)
{
    int i = int(floor(u)), j = int(floor(v));
    float sx = smooth_unit(u - float(i)), sy = smooth_unit(v - float(j));
    int i0 = wrap_index(i, p.w), i1 = wrap_index(i + 1, p.w);
    int j0 = wrap_index(j, p.h) * p.w, j1 = wrap_index(j + 1, p.h) * p.w;
    float d00 = uintBitsToFloat(areaPool0[p.density + uint(j0 + i0)]);
    float d10 = uintBitsToFloat(areaPool0[p.density + uint(j0 + i1)]);
    float d01 = uintBitsToFloat(areaPool0[p.density + uint(j1 + i0)]);
    float d11 = uintBitsToFloat(areaPool0[p.density + uint(j1 + i1)]);
    float top = d00 + (d10 - d00) * sx;
    float bottom = d01 + (d11 - d01) * sx;
    return top + (bottom - top) * sy;
}

int wang_nearest(WangPlanes p, float u, float v)
{
    float fu = floor(u), fv = floor(v);
    int i = int(fu) + (smooth_unit(u - fu) >= 0.5 ? 1 : 0);
    int j = int(fv) + (smooth_unit(v - fv) >= 0.5 ? 1 : 0);
    return int(areaPool1[p.materials + uint(wrap_index(j, p.h) * p.w + wrap_index(i, p.w))]) - 1;
}

// Material of world cell (x, y) in the area whose record starts at `a`: 0
// where the terrain is not solid, the rules' choice where it leaves a solid
// cell unnamed.
int wang_material(uint a, int x, int y)
{
    WangPlanes p = WangPlanes(int(tileMap[a + kAreaTerrainW]), int(tileMap[a + kAreaTerrainH]),
                              tileMap[a + kAreaDensity], tileMap[a + kAreaMaterials]);
    float dx = float(x - int(tileMap[a + kAreaOriginX]));
    float dy = float(y - int(tileMap[a + kAreaOriginY]));
    float u = (dx + 0.5) * 0.1, v = (dy + 0.5) * 0.1;
    int n = wang_nearest(p, u, v);
    vec2 props = n > 0 ? matWang[n] : vec2(1.0, 0.5);  // noise percent, curvature
    if (props.x > 0.0) {
        float o = noise2_simplex(dx * 0.13715, dy * 0.13717) * 0.45 + 0.1;
        float ca = dx * 0.1111111119389534, cb = dy * 0.1111111119389534;
        u = u + noise2_value(ca, cb) * o * props.x;
        v = v + ((1.0 - o) * 0.33 + 0.111) * props.x * noise2_perlin(cb, ca);
    }
    float h = wang_density(p, u, v);
    if (props.y > h)
        return 0;
    int m = wang_nearest(p, u, v);
    if (m > 0)
        return m;
    float fx = float(x), fy = float(y);
    float w = noise2_value(fx * 0.035, fy * 0.07) * 15.5;
    float s = noise2_simplex((w + fx) * 0.0489275, (w + fy) * 0.0489275);
    float t = (h - 0.5) * 0.5;
    float value = s * (t * t * 5.35 * 0.95) + h;
    return rules_material(tileMap[a + kAreaRules], tileMap[a + kAreaRuleCount], max(value, 0.5), x, y);
}
#endif

#ifndef KR_TERRAIN_RULES_GLSL
#define KR_TERRAIN_RULES_GLSL
// A biome's material rules in the region table: 20 words per rule (material
// and flags as int32, the rest float bits), tried in order; the first rule
// that accepts the terrain value names the material. The host's
// BiomeMaterialRules::material_at does the same (world/material_rules.cpp).
#include "region_table.glsl"
#include "terrain_noise.glsl"

const uint kRuleWords = 20u;

float polka_strength(float g, float h, float radius_low, float radius_high, float probability, bool boxed)
{
    float i = floor(g), j = floor(h);
    float a = i - floor(i * 0.014084507) * 71.0 + 26.0;
    float b = j - floor(j * 0.014084507) * 71.0 + 161.0;
    float H = a * a * b * b;
    if (fract(H * 0.0010131986) >= probability)
        return 0.0;
    float u = fract(H * 0.0012450161) * (radius_high - radius_low) + radius_low;
    if (u <= 0.0)
        return 0.0;
    float k = 2.0 / u;
    float dx = fract(H * 0.0010513747) * (k - 2.0) + ((g - i) * k - (k - 1.0));
    float dy = fract(H * 0.0015553312) * (k - 2.0) + ((h - j) * k - (k - 1.0));
    float q = boxed ? dx * dx * dx * dx + dy * dy * dy * dy : min(dx * dx + dy * dy, 1.0);
    if (q > 1.0)
        return 0.0;
    float r = 1.0 - q;
    return r * r * r;
}

// The material of terrain value v at world (x, y) under the rules at word
// `at`; 0 when no rule accepts it.
int rules_material(uint at, uint count, float value, int x, int y)
{
    float fx = float(x), fy = float(y);
    for (uint r = 0u; r < count; ++r) {
        uint w = at + r * kRuleWords;
        int material = int(tileMap[w]);
        if (material == -1)
            continue;
        uint flags = tileMap[w + 1u];
        if ((flags & 1u) != 0u && (fy < region_float(w + 6u) || fy > region_float(w + 7u)))
            continue;
        float d = value;
        if ((flags & 2u) != 0u)
            d = value + simplex_noise_2d(fx * region_float(w + 4u), fy * region_float(w + 5u));
        if (!(region_float(w + 2u) <= d && d < region_float(w + 3u)))
            continue;
        if ((flags & 4u) == 0u)
            return material;
        float g = fx * region_float(w + 8u) + region_float(w + 10u);
        float h = fy * region_float(w + 9u) + region_float(w + 11u);
        float rare_min = region_float(w + 12u), rare_max = region_float(w + 13u);
        if ((flags & 8u) != 0u) {
            float n = layered_noise(5u, g, h, (flags & 16u) != 0u);
            if (n <= rare_min || n > rare_max)
                continue;
        }
        if ((flags & 32u) == 0u)
            return material;
        float t = polka_strength(g, h, region_float(w + 14u), region_float(w + 15u), region_float(w + 16u),
                                 (flags & 64u) != 0u);
        if (rare_min < t && t <= rare_max)
            return material;
    }
    return 0;
}
#endif

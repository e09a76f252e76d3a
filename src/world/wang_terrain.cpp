/*
 * Converts a wang map picture into a density field and a material field, then answers what lies at
 * a world position. Building classifies each pixel by colour and fills gaps from neighbouring
 * pixels. Sampling shifts the position with noise, compares the interpolated density with a
 * threshold, and takes the material from the nearest pixel or, failing that, from the material
 * rules. Materials are stored as index + 1, with 0 for none.
 */
#include "world/wang_terrain.h"

#include <cmath>

#include "data/image.h"
#include "data/material_table.h"
#include "world/lattice_noise.h"
#include "world/material_rules.h"
#include "world/scene_image.h"
#include "world/world_switches.h"

namespace kr {

namespace {

// The remainder of a negative number is negative in C++, so it is moved up by n: wrap(-1, 10)
// gives 9.
int wrap(int i, int n) {
    const int m = i % n;
    return m < 0 ? m + n : m;
}

float smooth(float f) { return (3.0f - 2.0f * f) * f * f; }

}  // namespace

// When several materials share a colour, the first one wins, since emplace does not replace an
// existing entry.
std::unordered_map<uint32_t, int32_t> wang_colour_map(const MaterialTable& materials) {
    std::unordered_map<uint32_t, int32_t> map;
    for (size_t i = 0; i < materials.size(); ++i)
        if (materials.materials[i].wang_color != 0)
            map.emplace(materials.materials[i].wang_color & 0xffffffu, int32_t(i));
    return map;
}

void build_wang_terrain(WangTerrain& out, const Image& map, const MaterialTable* materials,
                        const std::set<uint32_t>& spawn_colours, double origin_x, double origin_y) {
    out.width = map.width;
    out.height = map.height;
    out.origin_x = origin_x;
    out.origin_y = origin_y;
    out.materials = materials;
    // Rules and override cells are cleared here, so the caller has to set them after building.
    out.rules = nullptr;
    out.override_cells = nullptr;
    const size_t n = size_t(std::max(map.width, 0)) * size_t(std::max(map.height, 0));
    out.density.assign(n, 0.0f);
    out.material.assign(n, 0);
    const auto colours = materials ? wang_colour_map(*materials) : std::unordered_map<uint32_t, int32_t>{};
    int32_t air = -1;
    if (materials)
        if (const MaterialDef* a = materials->find("air")) air = a->index;
    for (size_t i = 0; i < n && i < map.pixels.size(); ++i) {
        const uint32_t c = pixel_rgb(map.pixels[i]);
        // Black stays at density 0 without a material, which makes it a candidate for the gap
        // fill.
        if (c == 0) continue;
        if (c == 0xffffffu) {
            out.density[i] = 1.0f;
            continue;
        }
        auto it = colours.find(c);
        if (it != colours.end()) {
            // Air gets a negative density, which pulls the interpolated value around it below the
            // solid threshold.
            out.density[i] = it->second == air ? -1.0f : 1.0f;
            out.material[i] = uint16_t(it->second + 1);
        } else if (!spawn_colours.count(c)) {
            // Colours that are neither a material nor a spawn colour become a density from green
            // and blue, with blue counted twice and red ignored: 0x00FF00 gives about 0.33. Spawn
            // colours stay at 0, like black.
            const float k = 0.003921569f, g = float(c >> 8 & 255), b = float(c & 255);
            out.density[i] = (g * k + b * k + b * k) / 3.0f;
        }
    }
    if (world_switches().no_wang_pass || n == 0) return;
    // Gap fill: an empty pixel takes the code most of its neighbours share.
    std::vector<uint16_t> next = out.material;
    const int w = out.width, h = out.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            if (out.material[i] != 0 || out.density[i] != 0.0f) continue;
            const uint16_t nb[4] = {
                out.material[size_t(y) * w + wrap(x - 1, w)], out.material[size_t(y) * w + wrap(x + 1, w)],
                out.material[size_t(wrap(y - 1, h)) * w + x], out.material[size_t(wrap(y + 1, h)) * w + x]};
            uint16_t choice = 0;
            int best = 0;
            for (int k = 0; k < 4; ++k) {
                if (nb[k] == 0) continue;
                int count = 0;
                // Counts equal codes up to position k, and only a higher count replaces the
                // choice. In the order left, right, up, down, the codes {5, 7, 7, 5} choose 7,
                // which reaches two first; {5, 7, 0, 0} keeps 5.
                for (int j = 0; j <= k; ++j) count += nb[j] == nb[k];
                if (count > best) {
                    best = count;
                    choice = nb[k];
                }
            }
            if (choice) next[i] = choice;
        }
    out.material = std::move(next);
}

// Interpolates between the four surrounding pixels with smoothed weights. Coordinates wrap at the
// edges, so the field repeats in both directions.
float WangTerrain::density_at(float u, float v) const {
    if (width <= 0 || height <= 0) return 0.0f;
    const int i = int(std::floor(u)), j = int(std::floor(v));
    const float sx = smooth(u - float(i)), sy = smooth(v - float(j));
    auto d = [&](int x, int y) { return density[size_t(wrap(y, height)) * width + wrap(x, width)]; };
    const float top = d(i, j) + (d(i + 1, j) - d(i, j)) * sx;
    const float bottom = d(i, j + 1) + (d(i + 1, j + 1) - d(i, j + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Rounds to the nearer pixel, with an exact half going up, and returns -1 where no material is
// stored.
int32_t WangTerrain::nearest_material(float u, float v) const {
    if (width <= 0 || height <= 0) return -1;
    const float fu = std::floor(u), fv = std::floor(v);
    const int i = int(fu) + (smooth(u - fu) >= 0.5f ? 1 : 0);
    const int j = int(fv) + (smooth(v - fv) >= 0.5f ? 1 : 0);
    return int32_t(material[size_t(wrap(j, height)) * width + wrap(i, width)]) - 1;
}

WangSample WangTerrain::sample(double x, double y) const {
    if (override_cells) {
        const int64_t ox = int64_t(std::floor(x)) - override_x, oy = int64_t(std::floor(y)) - override_y;
        if (ox >= 0 && oy >= 0 && ox < override_w && oy < override_h) {
            const uint16_t c = override_cells[size_t(oy) * size_t(override_w) + size_t(ox)];
            // Code 0 and codes from 0xE000 up fall through to the generated terrain. Code 1 is
            // material 0 and not solid; code 8 is solid material 7.
            if (c != 0 && c < 0xE000) return {c != 1, int32_t(c) - 1};
        }
    }
    WangSample out;
    if (width <= 0 || height <= 0) return out;
    const double dx = x - origin_x, dy = y - origin_y;
    // One map pixel spans ten world cells, and the 0.5 samples at the cell's centre.
    float u = float((dx + 0.5) * 0.1), v = float((dy + 0.5) * 0.1);
    // The material at the unshifted position supplies the noise strength and threshold; without
    // one, the defaults 1 and 0.5 apply.
    const int32_t n = nearest_material(u, v);
    float noise = 1.0f, curvature = 0.5f;
    if (n > 0 && materials && size_t(n) < materials->size()) {
        noise = materials->materials[size_t(n)].prop_float("wang_noise_percent", 1.0f);
        curvature = materials->materials[size_t(n)].prop_float("wang_curvature", 0.5f);
    }
    if (noise > 0.0f) {
        const float o = noise2_simplex(float(dx * 0.13715), float(dy * 0.13717)) * 0.45f + 0.1f;
        const float a = float(dx * 0.1111111119389534), b = float(dy * 0.1111111119389534);
        u = u + noise2_value(a, b) * o * noise;
        v = v + ((1.0f - o) * 0.33f + 0.111f) * noise * noise2_perlin(b, a);
    }
    if (curvature > density_at(u, v)) return out;
    out.solid = true;
    // Read again, because the noise may have moved the position onto another material.
    const int32_t m = nearest_material(u, v);
    out.material = m > 0 ? m : -1;
    // Solid ground without a material of its own keeps -1 when no rules are set.
    if (m > 0 || !rules) return out;
    const float h = density_at(u, v);
    const float w = noise2_value(float(x * 0.035), float(y * 0.07)) * 15.5f;
    const float s = noise2_simplex(float((w + x) * 0.0489275), float((w + y) * 0.0489275));
    // The noise's influence grows with distance from density 0.5: at h = 0.5 it is nil, and at h =
    // 1, t is 0.25 and s is scaled by about 0.32.
    const float t = (h - 0.5f) * 0.5f;
    const float value = s * (t * t * 5.35f * 0.95f) + h;
    out.material = rules->material_at(std::max(value, 0.5f), int(std::lround(x)), int(std::lround(y)));
    return out;
}

}  // namespace kr

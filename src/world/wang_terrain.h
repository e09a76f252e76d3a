#pragma once
// The density and material planes of an area's wang map, and the answer for
// any world cell: solid or not, and of which material. Sampling warps the
// planes with noise so that the map's ten-cell pixels do not show.
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace kr {

struct Image;
class MaterialTable;
struct BiomeMaterialRules;

struct WangSample {
    bool solid = false;
    int32_t material = -1;
};

struct WangTerrain {
    int32_t width = 0;
    int32_t height = 0;
    double origin_x = 0;
    double origin_y = 0;
    std::vector<float> density;      // -1 forced empty, 0 nothing, up to 1
    std::vector<uint16_t> material;  // 0 none, else material index + 1
    const MaterialTable* materials = nullptr;
    const BiomeMaterialRules* rules = nullptr;  // names the material of unnamed solid cells
    const uint16_t* override_cells = nullptr;   // codes that win over the planes
    int32_t override_x = 0, override_y = 0, override_w = 0, override_h = 0;

    WangSample sample(double x, double y) const;
    float density_at(float u, float v) const;
    int32_t nearest_material(float u, float v) const;
};

// The 24-bit wang colour of every material that has one, to its index; the
// first material of a colour keeps it.
std::unordered_map<uint32_t, int32_t> wang_colour_map(const MaterialTable& materials);

// A terrain of no pixels answers "not solid" everywhere.
void build_wang_terrain(WangTerrain& out, const Image& map, const MaterialTable* materials,
                        const std::set<uint32_t>& spawn_colours, double origin_x, double origin_y);

}  // namespace kr

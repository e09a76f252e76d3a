#pragma once
// Material indices by exact name, and the materials the engine cannot run without.
#include <string_view>

namespace kr {

class MaterialTable;

// Throws "missing material <name>".
int material_index_required(const MaterialTable& table, std::string_view name);
// 0 when the material is missing.
int material_index_or_zero(const MaterialTable& table, std::string_view name);
// -1 when the material is missing.
int material_index_or_none(const MaterialTable& table, std::string_view name);

struct RequiredMaterials {
    int sand = 0;
    int water = 0;
    int oil = 0;
    int lava = 0;
    int acid = 0;
    int rock_static = 0;
    int wood_static = 0;
    int fire = 0;
};

// Prints "loaded N materials" and looks the eight up in a fixed order; the first
// one missing throws.
RequiredMaterials find_required_materials(const MaterialTable& table);

}  // namespace kr

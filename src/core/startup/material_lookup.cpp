/*
 * Looks materials up by name and returns their index; the three lookups differ only in how they
 * answer for a missing name.
 */
#include "core/startup/material_lookup.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "data/material_table.h"

namespace kr {

int material_index_required(const MaterialTable& table, std::string_view name) {
    const MaterialDef* m = table.find(name);
    if (!m) throw std::runtime_error("missing material " + std::string(name));
    return m->index;
}

int material_index_or_zero(const MaterialTable& table, std::string_view name) {
    const MaterialDef* m = table.find(name);
    // 0 can also be the index of a real material, so a caller that must notice a missing name
    // needs material_index_or_none.
    return m ? m->index : 0;
}

int material_index_or_none(const MaterialTable& table, std::string_view name) {
    const MaterialDef* m = table.find(name);
    return m ? m->index : -1;
}

RequiredMaterials find_required_materials(const MaterialTable& table) {
    std::printf("loaded %zu materials\n", table.size());
    RequiredMaterials r;
    // The order decides which name is reported: with both water and lava missing, the exception
    // names water.
    r.sand = material_index_required(table, "sand");
    r.water = material_index_required(table, "water");
    r.oil = material_index_required(table, "oil");
    r.lava = material_index_required(table, "lava");
    r.acid = material_index_required(table, "acid");
    r.rock_static = material_index_required(table, "rock_static");
    r.wood_static = material_index_required(table, "wood_static");
    r.fire = material_index_required(table, "fire");
    return r;
}

}  // namespace kr

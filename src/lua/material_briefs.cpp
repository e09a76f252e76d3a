/*
 * Reduces entries of the material table to the few facts scripts ask for, and hooks them into a
 * LuaHost. brief_of derives the facts from a material's property texts, and material_at turns an
 * index outside the table into null for the lookups by index. The installed hooks hold the table
 * by reference and read it anew on each call.
 */
#include "lua/material_briefs.h"

#include <cstdlib>

#include "data/material_table.h"

namespace kr {

namespace {

const MaterialDef* material_at(const MaterialTable& table, int material) {
    if (material < 0 || size_t(material) >= table.materials.size()) return nullptr;
    return &table.materials[size_t(material)];
}

LuaHost::MaterialBrief brief_of(const MaterialDef& m) {
    LuaHost::MaterialBrief b;
    b.name = m.name;
    // Any cell_type other than the three tested, a missing one included, is decided by
    // liquid_sand: exactly "1" gives sand, everything else liquid.
    const std::string cell_type = material_prop_text(m, "cell_type");
    if (cell_type == "gas")
        b.kind = 2;
    else if (cell_type == "fire")
        b.kind = 3;
    else if (cell_type == "solid")
        b.kind = 4;
    else
        b.kind = material_prop_text(m, "liquid_sand") == "1" ? 1 : 0;
    // For solids any nonzero number means static: "3" is static, while "0", a missing property or
    // text without a leading number is not. Other kinds need exactly "1" in liquid_static.
    b.is_static = b.kind == 4 ? std::atoi(material_prop_text(m, "solid_static_type").c_str()) != 0
                              : material_prop_text(m, "liquid_static") == "1";
    b.particle_only = material_prop_text(m, "is_just_particle_fx") == "1";
    b.tags = m.tags;
    return b;
}

}  // namespace

std::string material_prop_text(const MaterialDef& material, const std::string& name) {
    auto it = material.props.find(name);
    return it == material.props.end() ? std::string() : it->second;
}

std::vector<LuaHost::MaterialBrief> material_briefs(const MaterialTable& table) {
    std::vector<LuaHost::MaterialBrief> out;
    out.reserve(table.materials.size());
    // A brief's place in the list is its material's index, and material_brief_at relies on that,
    // so no entry may be skipped or reordered.
    for (const MaterialDef& m : table.materials) out.push_back(brief_of(m));
    return out;
}

std::string material_name_at(const MaterialTable& table, int material) {
    const MaterialDef* m = material_at(table, material);
    return m ? m->name : std::string();
}

std::string material_ui_name_at(const MaterialTable& table, int material) {
    const MaterialDef* m = material_at(table, material);
    if (!m) return {};
    // Searched directly, since material_prop_text gives the same empty text for an absent property
    // as for an empty one.
    auto it = m->props.find("ui_name");
    return it == m->props.end() ? m->name : it->second;
}

void install_material_hooks(LuaHost& host, const MaterialTable& table) {
    host.material_briefs = [&table] { return material_briefs(table); };
    host.material_name = [&table](int material) { return material_name_at(table, material); };
    host.material_ui_name = [&table](int material) { return material_ui_name_at(table, material); };
    host.material_index = [&table](const std::string& name) {
        const MaterialDef* m = table.find(name);
        return m ? m->index : -1;
    };
}

}  // namespace kr

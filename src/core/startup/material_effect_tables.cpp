#include "core/startup/material_effect_tables.h"

#include <bit>
#include <stdexcept>
#include <string_view>

#include "data/material_gpu.h"
#include "data/material_table.h"
#include "entities/field_readers.h"

namespace kr {
namespace {

bool has_explosion_config(const MaterialDef& m) {
    constexpr std::string_view prefix = "explosion.";
    auto it = m.props.lower_bound(prefix);
    return it != m.props.end() && std::string_view(it->first).starts_with(prefix);
}

// Index + 1 of the material the property names; 0 when absent or unknown.
float named_material_plus_one(const MaterialTable& table, const MaterialDef& m, std::string_view key) {
    auto it = m.props.find(key);
    if (it == m.props.end()) return 0.0f;
    const MaterialDef* found = table.find(it->second);
    return found ? float(found->index + 1) : 0.0f;
}

void put(std::vector<uint32_t>& words, size_t at, float v) { words[at] = std::bit_cast<uint32_t>(v); }

}  // namespace

void build_material_effect_tables(const MaterialTable& table, std::vector<uint32_t>& mat_tables) {
    const size_t n = table.size();
    if (mat_tables.size() != MatTablesLayout{n}.word_count())
        throw std::invalid_argument("matTables: sized for another material count");
    const EffectTablesLayout at{n};
    for (size_t i = 0; i < n; ++i) {
        const MaterialDef& m = table.materials[i];
        if (has_explosion_config(m)) {
            const size_t e = at.explosion(i);
            put(mat_tables, e, float(kMaterialExplosionType + 1));
            put(mat_tables, e + 1, explosion_field_or(m, "cell_explosion_power", 1.0f));
            put(mat_tables, e + 2, explosion_field_or(m, "create_cell_probability", 100.0f));
            put(mat_tables, e + 3, explosion_field_or(m, "damage", 0.0f));
        }
        put(mat_tables, at.fire(i), named_material_plus_one(table, m, "on_fire_flame_material"));
        put(mat_tables, at.fire(i) + 1, named_material_plus_one(table, m, "on_fire_smoke_material"));
        put(mat_tables, at.surface(i), m.prop_float("solid_friction", 0.3f));
        put(mat_tables, at.surface(i) + 1, m.prop_float("solid_restitution", 0.2f));
    }
}

BodyMaterialTable build_body_material_table(const MaterialTable& table) {
    BodyMaterialTable out;
    out.target.assign(table.size(), 0);
    out.static_target.assign(table.size(), 0);
    for (size_t i = 0; i < table.size(); ++i) {
        auto it = table.materials[i].props.find("convert_to_box2d_material");
        if (it == table.materials[i].props.end() || it->second.empty()) continue;
        const MaterialDef* target = table.find(it->second);
        if (!target) continue;
        out.target[i] = target->index;
        out.static_target[i] = target->prop_int("solid_static_type", 0) > 0 ? 1 : 0;
        out.any = true;
    }
    return out;
}

}  // namespace kr

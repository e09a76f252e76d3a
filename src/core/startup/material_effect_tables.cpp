/*
 * Fills the explosion, fire and surface rows of each material in the host copy of matTables. A
 * material with explosion properties first gets a projectile kind, which is registered as a type
 * so that the row can refer to it by number. The caller owns the kinds and the table, and the
 * table must already have its full size.
 */
#include "core/startup/material_effect_tables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "data/material_gpu.h"
#include "data/material_table.h"
#include "entities/field_readers.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"
#include "spells/sprite_cache.h"

namespace kr {
namespace {

// The material's "explosion." properties as config_explosion. attributes.
std::map<std::string, std::string> explosion_config(const MaterialDef& m) {
    constexpr std::string_view prefix = "explosion.";
    std::map<std::string, std::string> config;
    // The properties are sorted by name, so those sharing the prefix lie next to each other; the
    // loop starts at the first and stops at the first name without it.
    for (auto it = m.props.lower_bound(prefix); it != m.props.end() && it->first.starts_with(prefix); ++it)
        config["config_explosion." + it->first.substr(prefix.size())] = it->second;
    return config;
}

// The explosion-only kind of an exploding material.
ProjectileKind material_explosion_kind(const MaterialDef& m, const std::map<std::string, std::string>& config,
                                       SpriteCache& sprites) {
    ProjectileKind k;
    const float damage = explosion_field_or(m, "damage", 0);
    const float radius = explosion_field_or(m, "explosion_radius", 0);
    k.damage = damage;
    k.explodes = true;
    // A radius that is negative, infinite or not a number becomes 0.
    k.explosion_radius = std::isfinite(radius) ? std::max(radius, 0.0f) : 0.0f;
    k.explosion_damage = std::isfinite(damage) ? damage : 0.0f;
    k.max_durability_to_destroy = explosion_field_or(m, "max_durability_to_destroy", 10);
    k.ray_energy = explosion_field_or(m, "ray_energy", 20000);
    k.stains_enabled = explosion_field_or(m, "stains_enabled", 1) != 0;
    k.stains_radius = explosion_field_or(m, "stains_radius", 0);
    k.explosion_knockback_force = explosion_field_or(m, "knockback_force", 1);
    k.damage_mortals = explosion_field_or(m, "damage_mortals", 1) != 0;
    if (auto it = m.props.find("explosion.create_cell_material"); it != m.props.end())
        k.create_cell_material = it->second;
    k.create_cell_probability = explosion_field_or(m, "create_cell_probability", 0);
    // The sprite cache takes the renamed properties, not the material's own, so the config must be
    // built before the kind.
    k.explosion_anim = sprites.explosion_anim(config);
    return k;
}

// Index + 1 of the material the property names; 0 when absent or unknown.
float named_material_plus_one(const MaterialTable& table, const MaterialDef& m, std::string_view key) {
    auto it = m.props.find(key);
    if (it == m.props.end()) return 0.0f;
    const MaterialDef* found = table.find(it->second);
    // Adding 1 keeps a material with index 0 apart from the 0 that means none.
    return found ? float(found->index + 1) : 0.0f;
}

// Stores the float's bit pattern, not its rounded value: 1.0 becomes 0x3F800000.
void put(std::vector<uint32_t>& words, size_t at, float v) { words[at] = std::bit_cast<uint32_t>(v); }

}  // namespace

void build_material_effect_tables(const MaterialTable& table, SpriteCache& sprites, ProjectileSystem& projectiles,
                                  std::deque<ProjectileKind>& explosion_kinds, std::vector<uint32_t>& mat_tables) {
    const size_t n = table.size();
    // This check must come before the loop, because put writes without testing bounds.
    if (mat_tables.size() != MatTablesLayout{n}.word_count())
        throw std::invalid_argument("matTables: sized for another material count");
    const EffectTablesLayout at{n};
    ProjectileTypes& types = projectiles.types();
    for (size_t i = 0; i < n; ++i) {
        const MaterialDef& m = table.materials[i];
        // For 100 materials, material 3 has its explosion row at 1024 + 12 = 1036, its fire row at
        // 1024 + 400 + 6 = 1430 and its surface row at 1024 + 600 + 6 = 1630.
        const size_t e = at.explosion(i);
        // Clearing first leaves a zero row for a material that has no explosion or gets no type,
        // whatever the table held before.
        std::fill_n(mat_tables.begin() + std::ptrdiff_t(e), 4, 0u);
        const auto config = explosion_config(m);
        if (!config.empty()) {
            // Appending to a deque does not move its elements, so the addresses of kinds
            // registered earlier stay valid. A vector could move them when it grows.
            const ProjectileKind& kind = explosion_kinds.emplace_back(material_explosion_kind(m, config, sprites));
            types.register_type(kind);
            const int type = types.type_of(kind);
            if (type < 0) {
                std::fprintf(stderr, "material %s: no projectile type left for its explosion\n", m.name.c_str());
                explosion_kinds.pop_back();
            } else {
                // Type 0 is stored as 1.0, so a leading 0 can mean no explosion.
                put(mat_tables, e, float(type + 1));
                put(mat_tables, e + 1, explosion_field_or(m, "cell_explosion_power", 1.0f));
                put(mat_tables, e + 2, explosion_field_or(m, "create_cell_probability", 100.0f));
                put(mat_tables, e + 3, explosion_field_or(m, "damage", 0.0f));
            }
        }
        put(mat_tables, at.fire(i), named_material_plus_one(table, m, "on_fire_flame_material"));
        put(mat_tables, at.fire(i) + 1, named_material_plus_one(table, m, "on_fire_smoke_material"));
        put(mat_tables, at.surface(i), m.prop_float("solid_friction", 0.3f));
        put(mat_tables, at.surface(i) + 1, m.prop_float("solid_restitution", 0.2f));
    }
}

}  // namespace kr

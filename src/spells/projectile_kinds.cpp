/*
 * Kinds are compiled on first request and kept in a map keyed by text, whose nodes stay put, so
 * references handed out survive later insertions. Both lookups return a stored record before doing
 * any compile work.
 */
#include "spells/projectile_kinds.h"

#include "entities/entity_def.h"

namespace kr {

const ProjectileKind& ProjectileKinds::get(const std::string& key) {
    auto it = kinds.find(key);
    if (it != kinds.end()) return it->second;
    // Paths are read through the archive, whose path rule treats a path that
    // leaves the game folder as missing.
    if (const EntityDef* def = definitions.get(key)) return compile(key, *def, "");
    return kinds.try_emplace(key).first->second;
}

const ProjectileKind& ProjectileKinds::compile(const std::string& key, const EntityDef& def,
                                               const std::string& modifiers) {
    auto it = kinds.find(key);
    if (it != kinds.end()) return it->second;
    ProjectileKind kind;
    compile_template(def, kind);
    if (!modifiers.empty()) apply_modifiers(kind, modifiers);
    kind.modifiers = modifiers;
    return kinds.emplace(key, std::move(kind)).first->second;
}

void ProjectileKinds::fall_back_to_cpu_scripts() {
    gpu_lua_enabled = false;
    // Stored records are changed in place, so references already handed out see the switch to the
    // CPU twin.
    for (auto& [key, kind] : kinds) {
        if (kind.gpu_lua_mode <= 0) continue;
        kind.gpu_lua_mode = 0;
        kind.needs_cpu_twin = true;
    }
}

}  // namespace kr

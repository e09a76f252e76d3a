// Keys of templates built from live projectile entities.
#include <string>

#include "data/fnv_hash.h"
#include "entities/entity_def.h"
#include "spells/projectile_kinds.h"

namespace kr {

namespace {

// State that changes while a projectile flies, or that names its shooter.
bool is_flight_state(const std::string& name) {
    if (name.starts_with("_kr_")) return true;
    if (name == "mWhoShot" || name == "mEntityThatShot" || name == "mShooterHerdId") return true;
    return name.size() >= 9 && name.starts_with("mVelocity");
}

}  // namespace

std::string projectile_template_key(const EntityDef& def) {
    std::string text = def.tags;
    for (const ComponentDef& c : def.components) {
        text += c.type;
        if (c.type == "VariableStorageComponent") continue;
        for (const auto& [name, value] : c.attrs) {
            if (is_flight_state(name)) continue;
            text += name;
            text += "=";
            text += value;
            text += ";";
        }
    }
    return def.key + "#script" + std::to_string(fnv1a64(text));
}

}  // namespace kr

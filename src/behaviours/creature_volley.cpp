/*
 * Finds a projectile's launch speed through the definition cache, drawing from the caller's
 * generator, so a call can advance the random sequence the caller shares.
 */
#include "behaviours/creature_volley.h"

#include <cstdlib>

#include "entities/entity_def.h"
#include "lua/random_unit.h"

namespace kr {

namespace {
constexpr double kDefaultShotSpeed = 200;
}  // namespace

double volley_shot_speed(EntityDefCache& defs, const std::string& file, std::mt19937& rng) {
    const EntityDef* def = defs.get(file);
    const ComponentDef* projectile = def ? def->first_component("ProjectileComponent") : nullptr;
    if (!projectile) return kDefaultShotSpeed;
    const auto text = [projectile](const char* name) {
        const auto it = projectile->attrs.find(name);
        return std::atof(it == projectile->attrs.end() ? "200" : it->second.c_str());
    };
    const double lo = text("speed_min"), hi = text("speed_max");
    // Each limit falls back separately: with only speed_min 300 given, speed_max stays 200 and a
    // draw of 0.25 yields 275.
    return lo + (hi - lo) * random_unit(rng);
}

}  // namespace kr

// Projectile entities that scripts spawned this tick are shot as they fly:
// each takes off from where it is with its own velocity.
#include <set>
#include <vector>

#include "entities/entity_runtime.h"
#include "spells/frame/projectile_passes.h"
#include "spells/projectile_twin.h"

namespace kr {

namespace {

bool has_enabled(EntityRuntime& world, int entity, const char* type) {
    return !world.get_components(entity, type, "", false).empty();
}

}  // namespace

void launch_spawned_projectiles(EntityRuntime& world, TwinList& twins, const std::set<int>& deferred) {
    for (int entity : std::set<int>(deferred)) {  // a shot may change the set
        const EntityRecord* e = world.find_entity(entity);
        if (!e || !e->alive || e->gpu_slot >= 0 || twins.find_twin_of_entity(entity)) continue;
        if (!has_enabled(world, entity, "ProjectileComponent")) continue;
        double vx = 0, vy = 0;
        if (const std::vector<int> v = world.get_components(entity, "VelocityComponent", "", false); !v.empty()) {
            vx = world.component_number_or(v.front(), "mVelocity.x", 0);
            vy = world.component_number_or(v.front(), "mVelocity.y", 0);
        }
        const double x = e->x, y = e->y;
        world.shoot_projectile(0, x, y, x + vx, y + vy, entity, false);
    }
}

}  // namespace kr

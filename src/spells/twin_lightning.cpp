// The lightning explosion of a projectile entity.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "entities/entity_runtime.h"
#include "spells/component_projectiles.h"
#include "spells/lightning.h"

namespace kr {

// Reads from the last ProjectileComponent that get_components lists. A missing component or field,
// or text that is not a number, gives 0.
int last_projectile_field(EntityRuntime& world, int entity, const char* name) {
    std::vector<int> ids;
    world.get_components(ids, entity, "ProjectileComponent", "", true);
    const ComponentRecord* p = ids.empty() ? nullptr : world.find_component(ids.back());
    if (!p) return 0;
    const auto it = p->fields.find(name);
    return it == p->fields.end() ? 0 : std::atoi(it->second.c_str());
}

void explode_twin_lightning(EntityRuntime& world, const ComponentProjectileSpawn& spawn, int entity, double x,
                            double y) {
    std::map<std::string, std::string> fields;
    std::vector<int> ids;
    world.get_components(ids, entity, "LightningComponent", "", true);
    // All the entity's LightningComponents feed the same map, one after the other in listed order.
    for (int id : ids)
        if (const ComponentRecord* c = world.find_component(id)) add_config_explosion_fields(c->fields, fields);
    // Set after the loop so that it replaces any electricity_count gathered from the components.
    fields["electricity_count"] = "5";
    // An empty spawn callback makes the whole call a no-op.
    if (spawn) spawn(fields, x, y, last_projectile_field(world, entity, "mWhoShot"));
}

}  // namespace kr

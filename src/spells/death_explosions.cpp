// The ON_DEATH explosions of a dying entity, queued for the tick.
#include <string_view>
#include <vector>

#include "entities/entity_runtime.h"
#include "spells/component_projectiles.h"

namespace kr {

void queue_death_explosions(EntityRuntime& world, std::vector<PendingDeathExplosion>& queue, int entity) {
    std::vector<int> ids;
    world.get_components(ids, entity, "ExplosionComponent", "", true);
    for (int id : ids) {
        const ComponentRecord* c = world.find_component(id);
        if (!c) continue;
        const auto trigger = c->fields.find("trigger");
        // A component without a trigger field is skipped as well.
        if (trigger == c->fields.end() || trigger->second != "ON_DEATH") continue;
        // Looked up before the queue grows, so a vanished entity leaves no half-filled entry.
        const EntityRecord* e = world.find_entity(entity);
        if (!e) return;
        PendingDeathExplosion& p = queue.emplace_back();
        add_config_explosion_fields(c->fields, p.fields);
        // The position is copied because the explosion is spawned later, when the entity may no
        // longer exist.
        p.x = e->x;
        p.y = e->y;
        p.entity = entity;
    }
}

}  // namespace kr

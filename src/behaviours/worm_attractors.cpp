// What pulls worms and what pushes them away: each enabled
// WormAttractorComponent by its direction, and the WORM_ATTRACTOR and
// WORM_DETRACTOR game effects on their entities.
#include "behaviours/ai_readers.h"
#include "behaviours/worm_parts.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

constexpr float kDefaultRepellerRadius = 50;

// The GPU record's position for an entity with a slot, else its position in the entity world.
WormPoint entity_point(WormContext& c, int entity) {
    EntityRuntime& world = c.slots.world;
    const int slot = gpu_slot_of_entity(world, world.player, entity);
    if (slot >= 0) return {c.slots.ents[size_t(slot)].a.x, c.slots.ents[size_t(slot)].a.y};
    const EntityRecord* e = world.find_entity(entity);
    return e ? WormPoint{float(e->x), float(e->y)} : WormPoint{};
}

}  // namespace

WormAttractors collect_worm_attractors(WormContext& c) {
    WormAttractors out;
    EntityRuntime& world = c.slots.world;
    for (const int entity : world.entities_with_component("WormAttractorComponent")) {
        for (const int id : world.get_components(entity, "WormAttractorComponent", "", false)) {
            const ComponentRecord* comp = world.find_component(id);
            if (!comp) continue;
            const double direction = field_number_or(comp->fields, "direction", 1);
            if (direction == 0) continue;
            const WormPoint p = entity_point(c, entity);
            if (direction > 0)
                out.attractors.push_back(p);
            else
                out.repellers.push_back({p.x, p.y, float(field_number_or(comp->fields, "radius", kDefaultRepellerRadius))});
        }
    }
    for (const ActiveGameEffect& effect : world.collect_game_effects()) {
        if (effect.effect == "WORM_ATTRACTOR") {
            out.attractors.push_back(entity_point(c, effect.entity));
        } else if (effect.effect == "WORM_DETRACTOR") {
            const WormPoint p = entity_point(c, effect.entity);
            out.repellers.push_back({p.x, p.y, kDefaultRepellerRadius});
        }
    }
    return out;
}

}  // namespace kr

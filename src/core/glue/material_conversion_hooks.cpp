/*
 * Routes two script requests: a material change for the whole world is queued in the world state,
 * and an entity's sprite is stamped into cells through the world's set_cell hook. Without an
 * entity world neither is installed.
 */
#include "core/glue/material_conversion_hooks.h"

#include "entities/gpu_slots.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/world_state.h"
#include "entities/entity_runtime.h"
#include "entities/material_conversion_hooks.h"

namespace kr {

void attach_material_conversion_hooks(const MaterialTable& materials, WorldState& world_state,
                                      EntityWorldState& entities) {
    if (!entities.world) return;
    EntityRuntime& world = *entities.world;
    MaterialConversions& conversions = world_state.conversions;
    world.callbacks.convert_material_everywhere = [&materials, &conversions, &world](int from, int to) {
        queue_material_conversion(materials, conversions, world, from, to);
    };
    std::span<const EntityState> ents;
    if (entities.gpu_slots) ents = entities.gpu_slots->ents;
    // The set_cell hook is looked up for each cell, so replacing it later also reaches the
    // stamping; while it is empty the cell is skipped.
    const EntityStampTarget stamp{materials, world, entities.table.get(), ents, [&world](int x, int y, int material) {
                                      if (world.hooks.set_cell) world.hooks.set_cell(x, y, material);
                                  }};
    // Only the entity, the material name and the kill flag are passed on.
    world.hooks.convert_entity_to_material = [stamp](int entity, const std::string& material, bool, bool kill, bool,
                                                     double, double) {
        convert_entity_to_material(stamp, entity, material, kill);
    };
}

}  // namespace kr

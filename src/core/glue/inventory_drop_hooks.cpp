/*
 * Packs a position lookup, a release routine and a random source into drop targets, and installs
 * the drop and ending hooks that use them. The world must exist, and the GPU slots must have been
 * created before, as their pointer is taken here.
 */
#include "core/glue/inventory_drop_hooks.h"

#include "entities/gpu_slots.h"
#include "core/loop/entity_world_state.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/inventory_drop.h"
#include "gpu/entity_table.h"
#include "lua/random_unit.h"

namespace kr {

void attach_inventory_drop_hooks(EntityWorldState& ent) {
    EntityRuntime& world = *ent.world;
    InventoryDropTargets targets;
    targets.slot_position = [&world, slots = ent.gpu_slots.get()](int entity, double& x, double& y) {
        const EntityRecord* e = world.find_entity(entity);
        // Returns false with x and y untouched when the entity or its slot is missing or out of
        // range.
        if (!slots || !e || e->gpu_slot < 0 || e->gpu_slot >= int(kEntitySlots)) return false;
        const EntityState& record = slots->ents[size_t(e->gpu_slot)];
        x = record.a.x;
        y = record.a.y;
        return true;
    };
    targets.release_item_to_world = [&release = ent.release_item_to_world](int item, double x, double y, double vx,
                                                                          double vy) {
        // Read through a reference at each drop; while the routine is empty, nothing is released.
        if (release) release(item, x, y, vx, vy);
    };
    targets.random_unit = [&rng = ent.rng] { return random_unit(rng); };
    // Holds its own copy of the targets, since the local one ends with this function.
    world.hooks.drop_inventory_items = [&world, targets](int holder, int mode) {
        drop_inventory_items(world, targets, holder, mode);
    };
    world.hooks.show_ending = [&world](int which) { show_ending_message(world, which); };
}

}  // namespace kr

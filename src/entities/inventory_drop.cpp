/*
 * Makes one hook call for each item a holder carries, to destroy it or throw it out, and prints
 * the ending messages. A hook that is not set is skipped.
 */
#include "entities/inventory_drop.h"

#include <vector>

#include "entities/entity_runtime.h"

namespace kr {

void drop_inventory_items(EntityRuntime& world, const InventoryDropTargets& targets, int holder, int mode) {
    const std::vector<int> items =
        world.hooks.inventory_items ? world.hooks.inventory_items(holder) : std::vector<int>{};
    const EntityRecord* e = world.find_entity(holder);
    if (!e) return;
    double x = e->x, y = e->y;
    // The entity record's position stands when the holder has no slot.
    if (targets.slot_position) targets.slot_position(holder, x, y);
    for (int item : items) {
        if (mode == 2) {
            if (world.hooks.kill_inventory_item) world.hooks.kill_inventory_item(holder, item);
        } else if (targets.release_item_to_world) {
            // A random_unit of 0.75 gives a sideways speed of 0.5, and 0 gives -1.
            const double vx = targets.random_unit ? (targets.random_unit() - 0.5) * 2 : 0.0;
            targets.release_item_to_world(item, x, y - 5, vx, -1);
        }
    }
}

void show_ending_message(IEntityWorld& world, int which) {
    world.print_message("", which == 2 ? "$log_ending2" : "$log_ending", 1);
}

}  // namespace kr

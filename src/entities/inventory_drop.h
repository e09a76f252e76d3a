#pragma once
// The engine-side bodies of two host hooks: items leaving a holder's
// inventory (dropped, or destroyed), and the ending messages.
#include <functional>

namespace kr {

class EntityRuntime;
class IEntityWorld;

// What a drop reaches beyond the entity world; each may be empty.
struct InventoryDropTargets {
    // The entity's position in its GPU slot's state; false (x, y untouched) when it has no slot.
    std::function<bool(int entity, double& x, double& y)> slot_position = {};
    // Puts an item back into the world at (x, y) with the velocity (vx, vy).
    std::function<void(int item, double x, double y, double vx, double vy)> release_item_to_world = {};
    // A double in [0, 1) from the engine's shared generator.
    std::function<double()> random_unit = {};
};

// Mode 2 destroys the holder's items (kill_inventory_item); any other mode
// throws each one out 5 units above the holder, upward with speed 1 and a
// random sideways speed in [-1, 1).
void drop_inventory_items(EntityRuntime& world, const InventoryDropTargets& targets, int holder, int mode);
// The important message of ending 2 for which = 2, of the first ending otherwise.
void show_ending_message(IEntityWorld& world, int which);

}  // namespace kr

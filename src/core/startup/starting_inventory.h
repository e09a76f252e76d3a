#pragma once
// The player's starting items: the entities listed under the player file's
// own "inventory_quick" child, or three default items, filed into the player
// inventory, adapted by the starting-inventory switches, and the first wand
// equipped.
#include <memory>

namespace kr {

class Wak;
class EntityRuntime;
class GunRuntime;
class PlayerInventory;

// For start-up with the player present and a ready gun runtime. Creates the
// inventory with the first item when it does not exist yet; items that cannot
// be spawned are skipped. The engine core installs the inventory's wand-change
// hook afterwards.
void give_starting_inventory(const Wak& wak, EntityRuntime& world, GunRuntime& gun, int player,
                             std::unique_ptr<PlayerInventory>& inventory);

}  // namespace kr

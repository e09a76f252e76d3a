#pragma once
// Items of the inventory tests: archive files data/e/<name>.xml, spawned
// without scripts and stored straight into an inventory location.
#include <string>

#include "behaviours/player_inventory.h"
#include "entities/entity_runtime.h"

namespace kr::test {

inline int spawn_item(EntityRuntime& world, const std::string& name) {
    return world.spawn_from_xml("data/e/" + name + ".xml", 0, 0, 0, false, nullptr);
}

inline int spawn_item_at(PlayerInventory& inv, const std::string& name, InventoryLocation loc) {
    const int id = spawn_item(*inv.runtime, name);
    inv.put_at(id, loc);
    return id;
}

}  // namespace kr::test

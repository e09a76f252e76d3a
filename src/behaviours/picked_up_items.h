#pragma once
// The tick's placement of what the player picked up: each new entry of the
// runtime's inventory list that is an inventory item goes into its slot (a new
// wand into the slot the new-wand dialog reserved for it), slots of entities
// that are gone are emptied, and the active wand slot follows the equipped wand.
#include <functional>
#include <map>

namespace kr {

class EntityRuntime;
class PlayerInventory;

struct PickedUpItems {
    EntityRuntime& world;  // its inventory list and the count of entries placed
    PlayerInventory& inventory;
    int& active_wand_slot;                    // 0 to 3
    int active_item_slot = -1;                // -1: no item in the hand
    std::map<int, int>& reserved_wand_slots;  // wand -> the wand slot it goes to, consumed here
    std::function<int()> equipped_wand = {};  // the gun's equipped wand; empty: none
    std::function<void(int wand)> equip = {};
    int frame = 0;
    bool log = false;  // KR_INVLOG: a line per placed or refused item
};

void place_picked_up_items(PickedUpItems& p);

}  // namespace kr

#pragma once
// The player's pick-up state beside the entity world: the text of a refused
// purchase and its timer, the wand waiting for the player's slot choice, and
// the items released under KR_INVLOG.
#include <string>
#include <vector>

namespace kr {

struct PickUpState {
    static constexpr int kMessageTicks = 150;

    std::string message;       // shown while message_timer is above 0
    int message_timer = 0;     // ticks; the engine core counts it down
    int pending_wand = 0;      // pending_wand_pickup: the wand waiting for a slot; 0 none
    bool wand_choice = false;  // set while the player's slot choice for the pending wand is applied
    std::vector<int> logged_items;  // items that left the inventory while KR_INVLOG was set
};

}  // namespace kr

#pragma once
// The ids the entity world gives the start entities: a spawn with a GPU slot
// gets slot + 1, so that ids and slots line up.
#include <vector>

namespace kr {

struct StartEntityId {
    int id = 0;
    int slot = -1;  // -1: no GPU slot
};

// counter is the id counter before the first start spawn (1 after the
// player). A spawn without a slot gets a fresh id above every slot's id and
// every id given so far, and keeps slot -1, so it can never take the id of a
// later spawn's slot. Returns one entry per spawn and leaves counter at the
// highest id given.
std::vector<StartEntityId> assign_start_entity_ids(const std::vector<int>& gpu_slots, int& counter);

}  // namespace kr

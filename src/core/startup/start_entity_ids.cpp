/*
 * Makes two passes, so that the highest slot id is known before any slotless spawn is numbered.
 * With counter 1, slots {3, -1, 5} give ids 4, 7, 6 and leave counter at 7.
 */
#include "core/startup/start_entity_ids.h"

#include <algorithm>

namespace kr {

std::vector<StartEntityId> assign_start_entity_ids(const std::vector<int>& gpu_slots, int& counter) {
    int highest = counter;
    for (int slot : gpu_slots) highest = std::max(highest, slot + 1);
    std::vector<StartEntityId> out;
    out.reserve(gpu_slots.size());
    for (int slot : gpu_slots) {
        if (slot >= 0) {
            out.push_back({slot + 1, slot});
        } else {
            out.push_back({++highest, -1});
        }
    }
    counter = highest;
    return out;
}

}  // namespace kr

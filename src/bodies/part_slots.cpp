/*
 * Hands out recycled body slots, last freed first, and tells whether both the record and the
 * sprite arrays are still below their limits.
 */
#include "bodies/part_slots.h"

#include "gpu/entity_table.h"
#include "entities/gpu_entity_table.h"

namespace kr {

int pop_free_part_slot(std::vector<int>& free_part_slots) {
    if (free_part_slots.empty()) return -1;
    const int slot = free_part_slots.back();
    free_part_slots.pop_back();
    // A negative entry is popped all the same, so the next call sees the one beneath it.
    return slot < 0 ? -1 : slot;
}

bool body_slot_room(const GpuEntityTable& table) {
    return table.ents.size() < kEntitySlots && table.sprites.size() < kBodySpriteInstancesMax;
}

}  // namespace kr

#pragma once
// The image slots of bodies made during the run (corpse parts, burnt pieces,
// loose cells, chunks of ground): a slot freed by an evicted part is taken
// again before the table grows.
#include <cstddef>
#include <vector>

namespace kr {

class GpuEntityTable;

inline constexpr size_t kBodySpriteInstancesMax = 8192;

// The top of the stack of freed part slots, popped; -1 when the stack is empty or its top is negative.
int pop_free_part_slot(std::vector<int>& free_part_slots);

// Whether the table can still append one more record and sprite instance.
bool body_slot_room(const GpuEntityTable& table);

}  // namespace kr

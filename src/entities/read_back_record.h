#pragma once
// An entity's record in the last frame's read-back of the GPU entity records.
#include <cstdint>

namespace kr {

struct EntityState;
struct ReadBacks;

// The slot's record in the entity read-back; null beyond the slots in use or without a read-back.
const EntityState* read_back_record(const ReadBacks& reads, uint32_t slot);
// Whether a slot's record in the read-back is freed (flag 8).
bool read_back_slot_freed(const ReadBacks& reads, uint32_t slot);

}  // namespace kr

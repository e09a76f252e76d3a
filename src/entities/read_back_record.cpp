/*
 * Treats the raw read-back memory as an array of entity records indexed by slot.
 */
#include "entities/read_back_record.h"

#include "entities/entity_state.h"
#include "gpu/read_backs.h"

namespace kr {

const EntityState* read_back_record(const ReadBacks& reads, uint32_t slot) {
    if (!reads.entities || slot >= reads.entity_slots || slot >= kEntitySlots) return nullptr;
    return reinterpret_cast<const EntityState*>(reads.entities) + slot;
}

bool read_back_slot_freed(const ReadBacks& reads, uint32_t slot) {
    const EntityState* rec = read_back_record(reads, slot);
    // A slot without a record counts as freed, so callers need no null test of their own.
    return !rec || (rec->st.w & ent_flag::freed) != 0;
}

}  // namespace kr

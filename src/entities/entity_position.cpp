/*
 * Finds an entity's position in its GPU read-back record, or in the x and y of its EntityRecord
 * when the read-back does not cover its slot.
 */
#include "entities/entity_position.h"

#include <cstring>

#include "entities/entity_runtime.h"
#include "entities/entity_state.h"

namespace kr {

namespace {

WorldPoint position_of(const EntityRecord& e, const ReadBacks& reads) {
    const int slot = e.gpu_slot;
    // The sign is tested before the cast, as -1 would become a huge uint32_t.
    if (reads.entities && slot >= 0 && slot < int(kEntitySlots) && uint32_t(slot) < reads.entity_slots) {
        EntityState record;
        std::memcpy(&record, reads.entities + size_t(slot) * sizeof(EntityState), sizeof record);
        return {record.a.x, record.a.y};
    }
    return {e.x, e.y};
}

}  // namespace

WorldPoint entity_world_position(EntityRuntime& world, const ReadBacks& reads, int entity) {
    const EntityRecord* e = world.find_entity(entity);
    // An unknown entity gives a default WorldPoint.
    return e ? position_of(*e, reads) : WorldPoint{};
}

}  // namespace kr

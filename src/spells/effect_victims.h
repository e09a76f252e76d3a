#pragma once
// The creatures that effect components hurt: live creature slots of the GPU
// entity table and the entity each slot stands for.
#include <cstddef>
#include <span>

#include "entities/entity_runtime.h"
#include "entities/entity_state.h"

namespace kr {

// A walker, flyer or the player whose slot is not freed.
inline bool live_creature_slot(const EntityState& e) {
    return e.st.x >= int32_t(EntityKind::walker) && e.st.x <= int32_t(EntityKind::player) &&
           (e.st.w & ent_flag::freed) == 0;
}

// The entity of a slot: slot 0 is always the player's; 0 for none.
inline int slot_entity(const EntityRuntime& world, std::span<const int> slot_entities, size_t slot) {
    if (slot == 0) return world.player;
    return slot < slot_entities.size() ? slot_entities[slot] : 0;
}

}  // namespace kr

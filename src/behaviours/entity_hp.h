#pragma once
// The hit points of an entity as the tick's effects read and write them: the
// player's are the control block's and the max the engine keeps, written back
// through its DamageModelComponent; a creature's are its GPU record's.
#include "behaviours/player_life.h"
#include "entities/gpu_slots.h"

namespace kr {

struct EntityHp {
    bool ok = false;  // false: no such entity, no slot, or no max hp
    float hp = 0;
    float max = 0;
};

EntityHp entity_hp(GpuSlots& s, const PlayerLife& life, int entity);

// The player's first DamageModelComponent "hp" as "%f" (disabled ones count; nothing without one); another
// entity's hp.x and hp mirror, its 4 bytes uploaded; nothing for an entity the world does not hold.
void set_entity_hp(GpuSlots& s, int entity, float value);

}  // namespace kr

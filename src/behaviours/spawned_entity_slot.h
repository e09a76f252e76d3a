#pragma once
// The GPU slot of an entity that has just spawned in the entity world: its
// file spawned into the GPU entity table and everything new uploaded.
#include <functional>

#include "behaviours/entity_slot_uploads.h"

namespace kr {

struct SpawnedSlotHooks {
    // Gets the new record before it is uploaded (a creature's ranged attack). Empty: none.
    std::function<void(EntityState&)> creature_record;
    // Makes the rigid bodies of the new slot. Empty: none.
    std::function<void(int slot)> make_rigid;
};

// Nothing for an entity that is gone, was made as a child element of its
// parent's file, or whose file spawns nothing; a spawn the table refuses for
// capacity prints "entity capacity exceeded, <file> not shown" on standard
// error and leaves the entity without a slot.
void give_spawned_entity_gpu_slot(GpuSlots& s, EntityUploads& u, const SpawnedSlotHooks& hooks, int entity);

}  // namespace kr

#pragma once
// Rigid bodies whose creature or prop died: freed on the tick the death is
// seen, by their owner slot or by the slot their record names as its origin
// (word 55, slot + 1); an owner slot of such a body that no entity holds is
// freed with it.
#include "entities/gpu_slots.h"

namespace kr {

class RigidBodyTable;

void free_bodies_of_dead_owners(RigidBodyTable& bodies, GpuSlots& s);

}  // namespace kr

#pragma once
// What the GPU slot of an entity killed in the entity world goes through.
#include "entities/gpu_slots.h"

namespace kr {

// The slot freed, then both kill marks set for the later steps of the frame
// (freeing clears them, so it comes first); with log, the line "frame %d:
// entity %d %s killed (slot %d)". Nothing for an entity that is gone; an
// entity without slot only logs.
void release_killed_entity_slot(GpuSlots& s, int entity, bool log);

}  // namespace kr

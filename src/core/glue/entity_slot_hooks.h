#pragma once
// The GPU entity slots' hooks in the entity world: a spawned entity gets its
// slot, a killed one frees it, and component changes and blinking reach the
// slot's record.
namespace kr {

struct EntityWorldState;
struct FrameState;
struct MappedBuffers;

void attach_entity_slot_hooks(EntityWorldState& ent, FrameState& frame, const MappedBuffers& mapped);

}  // namespace kr

#pragma once
// The GPU entity slots' hooks in the entity world: a spawned entity gets its
// slot, a killed one frees it, and component changes and blinking reach the
// slot's record.
#include <functional>

namespace kr {

struct EntityWorldState;
struct FrameState;
struct MappedBuffers;

// make_rigid: the body maker of image slots, called through the reference once it is filled.
void attach_entity_slot_hooks(EntityWorldState& ent, FrameState& frame, const MappedBuffers& mapped,
                              const std::function<void(int slot)>& make_rigid);

}  // namespace kr

#pragma once
// The polymorph effects in the tick's host passes and as the runtime's end of
// a polymorph effect.
namespace kr {

class Wak;
struct EntityWorldState;

// Needs the slot hooks (the GPU slots); nothing without them.
void attach_polymorph_hooks(EntityWorldState& entities, const Wak& archive);

}  // namespace kr

#pragma once
// The scripts' damage requests (EntityInflictDamage) into the victims' GPU
// entity slots, over the slot services of the behaviours.
namespace kr {

struct EntityWorldState;

// Needs the slot hooks (GpuSlots) installed first; nothing without them.
void attach_script_damage_hooks(EntityWorldState& entities);

}  // namespace kr

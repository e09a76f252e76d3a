#pragma once
// The scripts' damage requests (EntityInflictDamage) into the victims' GPU
// entity slots, over the slot services of the behaviours; curse loops play
// through the entity sounds.
namespace kr {

struct EntitySoundContext;
struct EntityWorldState;

// Needs the slot hooks (GpuSlots) installed first; nothing without them.
void attach_script_damage_hooks(EntityWorldState& entities, const EntitySoundContext& sounds);

}  // namespace kr

#pragma once
// The scripts' drops of a holder's items and the ending messages: the hook
// bodies of the entity world, with the drop point read from the holder's GPU
// slot and the sideways throw drawn from the engine's shared generator.
namespace kr {

struct EntityWorldState;

void attach_inventory_drop_hooks(EntityWorldState& ent);

}  // namespace kr

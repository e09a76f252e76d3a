#pragma once
// Spell cards get their uses back: the stored "uses_remaining" of an item's
// ItemComponents is removed, so the field reads as its schema default again.
namespace kr {

class EntityRuntime;

// Every ItemComponent of the entity, disabled ones included.
void regen_item_uses(EntityRuntime& world, int entity);
// Every descendant of the container, at any depth, that has an
// ItemActionComponent; the container itself is not visited.
void regen_card_uses_below(EntityRuntime& world, int container);

}  // namespace kr

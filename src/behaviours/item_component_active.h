#pragma once
// Whether a component of an item runs in the item's present state: in the
// world, in the hand, or in an inventory, as its enabled_in_* tags say.
namespace kr {

class EntityRuntime;
struct PlayerState;

// False for a missing or disabled component; true for one without any of the
// three tags or whose entity is no item; else the tag of the item's state
// (held_item: the entity in the holder's hand, 0 when none).
bool item_component_active(EntityRuntime& world, int component, int held_item);

// The entity in the player's hand: the selected item, else the selected wand; 0 when none.
int held_item(const PlayerState& player);

}  // namespace kr

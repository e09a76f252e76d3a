/*
 * Decides whether an item's component should run where the item is now, and finds what the player
 * holds. The id from held_item is what item_component_active compares with the component's owner.
 */
#include "behaviours/item_component_active.h"

#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "entities/entity_runtime.h"

namespace kr {

bool item_component_active(EntityRuntime& world, int component, int held_item) {
    const ComponentRecord* c = world.find_component(component);
    if (!c || !c->enabled) return false;
    const bool in_world = c->tags.count("enabled_in_world") != 0;
    const bool in_hand = c->tags.count("enabled_in_hand") != 0;
    const bool in_inventory = c->tags.count("enabled_in_inventory") != 0;
    if (!in_world && !in_hand && !in_inventory) return true;
    const EntityRecord* owner = world.find_entity(c->entity);
    if (!owner) return false;
    if (!owner->components_by_type.count("ItemComponent") && !owner->components_by_type.count("ItemActionComponent"))
        return true;
    // An item with a parent is either held or stored, and just one tag counts for each: a held
    // item tagged only enabled_in_inventory is inactive.
    if (owner->parent != 0) return owner->id == held_item ? in_hand : in_inventory;
    return in_world;
}

int held_item(const PlayerState& w) {
    if (!w.inventory) return 0;
    const PlayerInventory& inv = *w.inventory;
    // A valid item selection wins even when its slot is empty; the result is then 0 and the wand
    // is not considered.
    if (w.selected_item_slot >= 0 && size_t(w.selected_item_slot) < inv.item_slots.size())
        return inv.item_slots[size_t(w.selected_item_slot)];
    if (w.selected_wand_slot >= 0 && size_t(w.selected_wand_slot) < inv.wand_slots.size())
        return inv.wand_slots[size_t(w.selected_wand_slot)];
    return 0;
}

}  // namespace kr

/*
 * Moves newly picked up entities from the world's inventory list into the player's slots and keeps
 * the active wand slot pointing at a wand. A counter kept in the world marks how far the list has
 * been handled. New items are placed first, then slots of dead entities are emptied, and only then
 * is the active slot chosen, since that choice takes a non-zero slot to hold a living wand.
 */
#include "behaviours/picked_up_items.h"

#include <cstdio>
#include <string>
#include <vector>

#include "behaviours/player_inventory.h"
#include "entities/entity_runtime.h"

namespace kr {

namespace {

// The kind that names a wand slot in an inventory location; kind 0 is read below as being in no
// slot.
constexpr int kWandKind = 1;

bool is_inventory_item(EntityRuntime& world, const PlayerInventory& inv, int item) {
    return world.has_tag(item, "wand") || world.has_tag(item, "potion") || world.has_tag(item, "card_action") ||
           inv.is_card(item) || inv.has_material_inventory(item);
}

void log_item(PickedUpItems& p, int item, bool placed) {
    std::string line = "frame " + std::to_string(p.frame) + ": item " + std::to_string(item) + " (" +
                       p.world.get_filename(item) + ") " + (placed ? "placed" : "NOT placed");
    // The children are listed with their slots; one that isn't a card shows "?" in place of its
    // action.
    for (const int child : p.world.get_children(item)) {
        const std::string action = p.inventory.component_value(child, "ItemActionComponent", "action_id");
        const bool has_action = p.inventory.is_card(child);
        line += " [" + (has_action ? action : std::string("?")) + " slot " +
                std::to_string(p.inventory.card_slot_of(child)) +
                (p.inventory.is_permanently_attached(child) ? " perm" : "") + "]";
    }
    std::printf("%s\n", line.c_str());
}

// The item is added wherever it fits and then moved to its reserved slot. A refused item keeps its
// reservation.
void place_item(PickedUpItems& p, int item) {
    const bool placed = p.inventory.add_item(item);
    if (placed)
        if (const auto reserved = p.reserved_wand_slots.find(item); reserved != p.reserved_wand_slots.end()) {
            const int k = reserved->second;
            p.inventory.move_item(item, {kWandKind, 0, k});
            // Equipped at once only when the hand holds no item and the reserved slot is the
            // active one.
            if (p.active_item_slot == -1 && p.active_wand_slot == k && p.equip) p.equip(item);
            p.reserved_wand_slots.erase(reserved);
        }
    if (p.log) log_item(p, item, placed);
}

template <size_t N>
void empty_gone(EntityRuntime& world, std::array<int, N>& slots) {
    for (int& id : slots)
        if (id != 0 && !world.is_alive(id)) id = 0;
}

}  // namespace

void place_picked_up_items(PickedUpItems& p) {
    EntityRuntime& world = p.world;
    PlayerInventory& inv = p.inventory;
    while (world.inventory_list_placed < world.inventory_list.size()) {
        // The counter moves on before the checks, so an entry that is skipped or refused isn't
        // tried again on a later tick.
        const int item = world.inventory_list[world.inventory_list_placed++];
        if (!world.is_alive(item) || inv.location_of(item).kind != 0 || !is_inventory_item(world, inv, item)) continue;
        place_item(p, item);
    }
    empty_gone(world, inv.wand_slots);
    empty_gone(world, inv.item_slots);
    empty_gone(world, inv.full_slots);
    // Without a callback this is 0, which leaves the active slot to the fallback below.
    const int equipped = p.equipped_wand ? p.equipped_wand() : 0;
    if (p.active_item_slot == -1 && equipped != 0)
        for (int k = 0; k < 4; ++k)
            if (inv.wand_slots[size_t(k)] == equipped) p.active_wand_slot = k;
    // An active slot that holds a wand is kept. Otherwise the first filled slot is taken, and with
    // no wand at all the old value stays.
    if (p.active_wand_slot >= 0 && p.active_wand_slot < 4 && inv.wand_slots[size_t(p.active_wand_slot)] != 0) return;
    for (int k = 0; k < 4; ++k)
        if (inv.wand_slots[size_t(k)] != 0) {
            p.active_wand_slot = k;
            return;
        }
}

}  // namespace kr

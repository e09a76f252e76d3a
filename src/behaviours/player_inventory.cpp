/*
 * Keeps the player's slots in step with the entity world and decides which moves between them are
 * legal. Wands, items and full-inventory entries sit in arrays of entity ids where 0 is empty,
 * while a card in a wand is found through its parent and its stored slot number. Moves find the
 * current location, check the rules, clear the old places and then write the new ones. Changes to
 * a wand's cards are announced through on_wand_changed, which can re-equip the wand.
 */
#include "behaviours/player_inventory.h"

#include <cstdlib>
#include <span>
#include <utility>

#include "entities/entity_runtime.h"
#include "entities/runtime_routines.h"
#include "spells/gun_runtime.h"

namespace kr {

namespace {

bool in_quick_bar(int kind) { return kind == 1 || kind == 2; }

// The slot array of a location kind 1-3; empty for the other kinds.
std::span<const int> slot_array(const PlayerInventory& inv, int kind) {
    switch (kind) {
    case 1: return inv.wand_slots;
    case 2: return inv.item_slots;
    case 3: return inv.full_slots;
    default: return {};
    }
}

std::span<int> slot_array(PlayerInventory& inv, int kind) {
    const std::span<const int> slots = slot_array(std::as_const(inv), kind);
    // The const_cast is sound because the inventory passed to this overload is not const.
    return {const_cast<int*>(slots.data()), slots.size()};
}

// The lowest index holding 0, or -1.
int first_free(std::span<const int> slots) {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] == 0) return int(i);
    return -1;
}

}  // namespace

bool PlayerInventory::has_component(int entity, const char* type) const {
    return entity != 0 && !runtime->get_components(entity, type, "", true).empty();
}

std::string PlayerInventory::component_value(int entity, const char* type, const char* field) const {
    for (int id : runtime->get_components(entity, type, "", true)) {
        const ComponentRecord* c = runtime->find_component(id);
        if (!c) continue;
        auto it = c->fields.find(field);
        if (it != c->fields.end()) return it->second;
    }
    return {};
}

bool PlayerInventory::is_wand(int entity) const {
    return has_component(entity, "AbilityComponent") &&
           component_value(entity, "AbilityComponent", "use_gun_script") == "1";
}

bool PlayerInventory::is_card(int entity) const { return has_component(entity, "ItemActionComponent"); }

bool PlayerInventory::has_material_inventory(int entity) const {
    return has_component(entity, "MaterialInventoryComponent");
}

bool PlayerInventory::prefers_full_inventory(int entity) const {
    return component_value(entity, "ItemComponent", "preferred_inventory") == "FULL";
}

// Either component type can carry the flag, so all components of both are searched.
bool PlayerInventory::is_permanently_attached(int entity) const {
    for (const char* type : {"ItemActionComponent", "ItemComponent"}) {
        for (int id : runtime->get_components(entity, type, "", true)) {
            const ComponentRecord* c = runtime->find_component(id);
            if (!c) continue;
            auto it = c->fields.find("permanently_attached");
            if (it != c->fields.end() && it->second == "1") return true;
        }
    }
    return false;
}

// A missing field reads as empty text and gives 0, a wand without card slots.
int PlayerInventory::deck_capacity(int wand) const {
    return truncate_to_int(std::atof(component_value(wand, "AbilityComponent", "gun_config.deck_capacity").c_str()));
}

int PlayerInventory::card_slot_of(int card) const {
    return truncate_to_int(std::atof(component_value(card, "ItemComponent", "inventory_slot.x").c_str()));
}

// The arrays are searched before the parent. Entity 0 would match the first empty slot, so a
// result for 0 means nothing; can_place refuses 0 before it asks.
InventoryLocation PlayerInventory::location_of(int entity) const {
    for (int kind = 1; kind <= 3; ++kind) {
        const std::span<const int> slots = slot_array(*this, kind);
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i] == entity) return {kind, 0, int(i)};
    }
    if (const EntityRecord* e = runtime->find_entity(entity); e && e->parent != 0 && is_wand(e->parent))
        return {4, e->parent, card_slot_of(entity)};
    return {};
}

int PlayerInventory::entity_at(const InventoryLocation& loc) const {
    // A negative index turns into a huge unsigned one, so the single upper bound checks below
    // reject it too.
    const auto index = size_t(unsigned(loc.index));
    if (loc.kind == 4) {
        const std::vector<int> cards = wand_cards(loc.wand);
        return index < cards.size() ? cards[index] : 0;
    }
    const std::span<const int> slots = slot_array(*this, loc.kind);
    return index < slots.size() ? slots[index] : 0;
}

std::vector<int> PlayerInventory::wand_cards(int wand) const {
    const int n = deck_capacity(wand);
    std::vector<int> cards(size_t(n < 0 ? 0 : n), 0);
    for (int child : runtime->get_children(wand)) {
        if (!is_card(child) || is_permanently_attached(child)) continue;
        const int p = card_slot_of(child);
        // Cards with a slot outside the deck are left out, and when two cards name the same slot
        // the first child keeps it.
        if (p >= 0 && p < n && cards[size_t(p)] == 0) cards[size_t(p)] = child;
    }
    return cards;
}

std::vector<int> PlayerInventory::permanent_cards(int wand) const {
    std::vector<int> cards;
    for (int child : runtime->get_children(wand))
        if (is_card(child) && is_permanently_attached(child)) cards.push_back(child);
    return cards;
}

// There is no fallback to another array: when the matching one is full, the result is kind 0 and
// add_item fails.
InventoryLocation PlayerInventory::preferred_location(int entity) const {
    int kind = 2;
    int index = first_free(item_slots);
    if (is_card(entity) || prefers_full_inventory(entity)) {
        kind = 3;
        index = first_free(full_slots);
    } else if (is_wand(entity)) {
        kind = 1;
        index = first_free(wand_slots);
    }
    if (index < 0) return {};
    return {kind, 0, index};
}

bool PlayerInventory::add_item(int entity) {
    const InventoryLocation loc = preferred_location(entity);
    if (loc.kind == 0) return false;
    // put_at does not empty an earlier slot, so the entity must not be in one yet.
    put_at(entity, loc);
    return true;
}

// The order of the tests matters. Wands fit just wand slots, and other entities never do.
// Rearranging inside the same container comes next and works without can_edit_wands; moving a card
// between a wand and the full inventory needs it.
bool PlayerInventory::can_place(int entity, const InventoryLocation& target) const {
    const int t = target.kind;
    if (entity == 0 || t == 0) return false;
    const bool wand = is_wand(entity);
    if (wand && !in_quick_bar(t)) return false;
    if (t == 1 && !wand) return false;
    if (t == 2 && wand) return false;
    const InventoryLocation cur = location_of(entity);
    if (in_quick_bar(cur.kind) && in_quick_bar(t)) return true;
    if (cur.kind == 3 && t == 3) return true;
    if (cur.kind == 4 && t == 4 && cur.wand == target.wand) return true;
    if (t == 4 && (target.wand == entity || !can_edit_wands)) return false;
    const bool card = is_card(entity);
    // Non-card items that prefer the full inventory may enter it even when wands can't be edited,
    // so this precedes the next test.
    if (t == 3 && prefers_full_inventory(entity) && !card) return true;
    if (t == 3 && !can_edit_wands) return false;
    if (card && t == 4) {
        const EntityRecord* e = runtime->find_entity(entity);
        return !(e && e->parent == target.wand);
    }
    if (card && in_quick_bar(t)) return false;
    if (has_material_inventory(entity) && t == 4) return false;
    if (card) return t == 3;
    if (t == 3) return false;
    return in_quick_bar(t);
}

bool PlayerInventory::move_item(int entity, const InventoryLocation& target) {
    const InventoryLocation cur = location_of(entity);
    if (cur.kind == 0 || target.kind == 0 || cur == target) return false;
    // Both directions of a swap are checked before anything changes, so a refused move leaves all
    // as it was.
    const int occupant = entity_at(target);
    if (!can_place(entity, target)) return false;
    if (occupant == 0) {
        clear_slots_of(entity);
        put_at(entity, target);
        return true;
    }
    if (occupant == entity || !can_place(occupant, cur)) return false;
    // Both entities are cleared before either is placed, since clearing afterwards would wipe a
    // new position. With wand 7 in slot 0 and wand 9 in slot 2, both slots become 0, then 7 goes
    // to 2 and 9 to 0.
    clear_slots_of(entity);
    clear_slots_of(occupant);
    put_at(entity, target);
    put_at(occupant, cur);
    return true;
}

// Goes through move_item, so the placement rules still apply; a full target returns false.
bool PlayerInventory::quick_move_card(int card, int wand) {
    const InventoryLocation cur = location_of(card);
    if (cur.kind == 3 && wand != 0) {
        const std::vector<int> cards = wand_cards(wand);
        for (size_t i = 0; i < cards.size(); ++i)
            if (cards[i] == 0) return move_item(card, {4, wand, int(i)});
        return false;
    }
    if (cur.kind == 4) {
        const int free = first_free(full_slots);
        return free >= 0 && move_item(card, {3, 0, free});
    }
    return false;
}

void PlayerInventory::put_at(int entity, const InventoryLocation& loc) {
    EntityRecord* e = runtime->find_entity(entity);
    if (loc.kind == 4) {
        // Parent and slot are written before the callback, so that it sees the card in its new
        // place.
        if (e) e->parent = loc.wand;
        write_slot_fields(entity, loc.index, 0);
        if (on_wand_changed) on_wand_changed(loc.wand);
        return;
    }
    const std::span<int> slots = slot_array(*this, loc.kind);
    const auto index = size_t(unsigned(loc.index));
    if (index >= slots.size()) return;
    slots[index] = entity;
    if (e) e->parent = runtime->player;
    // Item slots are stored after the four wand slots: item slot 1 is written as 5.
    write_slot_fields(entity, loc.kind == 2 ? loc.index + 4 : loc.index, 0);
}

void PlayerInventory::clear_slots_of(int entity) {
    for (int kind = 1; kind <= 3; ++kind)
        for (int& held : slot_array(*this, kind))
            if (held == entity) held = 0;
    EntityRecord* e = runtime->find_entity(entity);
    if (!e || e->parent == 0 || !is_wand(e->parent) || !is_card(entity)) return;
    const int old_wand = e->parent;
    // A card leaving a wand becomes the player's child, which takes it out of wand_cards before
    // the callback runs. Swapping two cards of one wand calls back four times, and the last call
    // sees the final deck.
    e->parent = runtime->player;
    if (on_wand_changed) on_wand_changed(old_wand);
}

void PlayerInventory::remove_item(int entity) {
    clear_slots_of(entity);
    // The entity is not destroyed here; the gun just lets go of it if it was the equipped wand.
    if (entity != 0 && gun && entity == gun->equipped_wand()) gun->equip(0);
}

// Stored as text in every ItemComponent, disabled ones included; card_slot_of reads x back.
void PlayerInventory::write_slot_fields(int entity, int x, int y) {
    for (int id : runtime->get_components(entity, "ItemComponent", "", true)) {
        ComponentRecord* c = runtime->find_component(id);
        if (!c) continue;
        c->fields["inventory_slot.x"] = std::to_string(x);
        c->fields["inventory_slot.y"] = std::to_string(y);
    }
}

void install_reequip_on_wand_change(PlayerInventory& inventory, GunRuntime& gun) {
    // The gun is captured by reference and must outlive the installed callback.
    inventory.on_wand_changed = [&gun](int wand) {
        if (wand != 0 && wand == gun.equipped_wand()) gun.equip(wand);
    };
}

}  // namespace kr

#pragma once
// What the player carries: four wand slots, four item slots, sixteen slots of
// the full inventory, and the cards inside each wand (kept in the entity world
// as the cards' parent and slot fields). Every placement rule of the inventory
// screen lives here. Entity ids only; main thread only.
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace kr {

class EntityRuntime;
class GunRuntime;

struct InventoryLocation {
    int kind = 0;  // 0 nowhere, 1 wand slot, 2 item slot, 3 full-inventory slot, 4 card of a wand
    int wand = 0;  // kind 4: the wand's entity id
    int index = 0;

    bool operator==(const InventoryLocation&) const = default;
};

class PlayerInventory {
public:
    PlayerInventory(EntityRuntime& runtime, GunRuntime* gun) : runtime(&runtime), gun(gun) {}

    // Component queries (disabled components count).
    bool has_component(int entity, const char* type) const;
    // The stored text of the field in the first component of the type that stores it; "" when none does.
    std::string component_value(int entity, const char* type, const char* field) const;
    bool is_wand(int entity) const;
    bool is_card(int entity) const;
    bool has_material_inventory(int entity) const;
    bool prefers_full_inventory(int entity) const;
    bool is_permanently_attached(int entity) const;
    int deck_capacity(int wand) const;
    int card_slot_of(int card) const;

    InventoryLocation location_of(int entity) const;
    int entity_at(const InventoryLocation& loc) const;
    std::vector<int> wand_cards(int wand) const;
    std::vector<int> permanent_cards(int wand) const;
    InventoryLocation preferred_location(int entity) const;
    bool add_item(int entity);
    bool can_place(int entity, const InventoryLocation& target) const;
    bool move_item(int entity, const InventoryLocation& target);
    bool quick_move_card(int card, int wand);
    void put_at(int entity, const InventoryLocation& loc);
    void clear_slots_of(int entity);
    void remove_item(int entity);
    void write_slot_fields(int entity, int x, int y);

    std::array<int, 4> wand_slots{};
    std::array<int, 4> item_slots{};
    std::array<int, 16> full_slots{};
    bool can_edit_wands = false;
    std::function<void(int wand)> on_wand_changed = {};
    EntityRuntime* runtime = nullptr;
    GunRuntime* gun = nullptr;
};

// Installs on_wand_changed as: a wand that is the gun runtime's equipped wand
// is equipped again, so that the gun state sees its new deck.
void install_reequip_on_wand_change(PlayerInventory& inventory, GunRuntime& gun);

}  // namespace kr

/*
 * Builds the item list from the player file or the defaults, then spawns each item and hands it to
 * give_item, which parents it to the player, applies the switches and files it in both the world's
 * inventory list and the player inventory. Loose cards follow, in the world's list only. The first
 * wand is equipped last, once its cards and numbers are in place.
 */
#include "core/startup/starting_inventory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "behaviours/player_inventory.h"
#include "core/startup/core_switches.h"
#include "data/wak.h"
#include "data/xml.h"
#include "entities/entity_runtime.h"
#include "entities/material_inventory.h"
#include "lua/api_args.h"
#include "spells/gun_runtime.h"

namespace kr {

namespace {

constexpr const char* kPlayerFile = "data/entities/player.xml";
constexpr const char* kCardFile = "data/entities/misc/custom_cards/action.xml";

// The "file" of the Base of every entity under the root's first "inventory_quick"
// child; empty when the player file cannot be read or parsed.
std::vector<std::string> player_file_items(const Wak& wak) {
    std::vector<std::string> items;
    std::vector<uint8_t> bytes;
    if (!wak.read(kPlayerFile, bytes)) return items;
    std::unique_ptr<XmlElement> root;
    try {
        // The parser reports bad XML by throwing; catching it here lets the caller fall back to
        // the default items instead of ending start-up.
        root = parse_xml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        return items;
    }
    for (const auto& child : root->children) {
        if (child->name != "Entity" || child->attr("name", "") != "inventory_quick") continue;
        for (const auto& item : child->children)
            if (item->name == "Entity")
                if (const XmlElement* base = item->child("Base")) items.push_back(base->attr("file", ""));
        // Only the first matching child counts, even when it holds no items.
        break;
    }
    return items;
}

// Every piece between commas, empty ones included.
std::vector<std::string> comma_pieces(const std::string& text) {
    // "a,,b" gives "a", "" and "b"; text without a comma comes back as one piece.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        pieces.push_back(text.substr(start, comma - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

// Writes the same text to every component of the type on the entity, and does nothing when it has
// none.
void set_text_in_each(EntityRuntime& world, int entity, const char* type, const char* field, const std::string& text) {
    for (int id : world.get_components(entity, type, "", true))
        world.set_component_value(id, field, LVal::string(std::string(text)));
}

// Straight into the field text, as the inventory keeps it.
void make_unpickable(EntityRuntime& world, int entity) {
    for (int id : world.get_components(entity, "ItemComponent", "", true))
        if (ComponentRecord* c = world.find_component(id)) c->fields["is_pickable"].assign(1, '0');
}

void set_parent(EntityRuntime& world, int entity, int parent) {
    if (EntityRecord* e = world.find_entity(entity)) e->parent = parent;
}

// KR_DECK: the wand's cards replaced by the listed ones, with its numbers.
void replace_deck(EntityRuntime& world, int wand, const CoreSwitches& sw) {
    // The old cards go before the new ones are added, since this loop kills every child of the
    // wand.
    for (int child : world.get_children(wand)) world.kill_entity(child);
    // Counts the cards asked for, which becomes the deck capacity when no capacity switch is set.
    int count = 0;
    for (const std::string& action : split_string(*sw.deck, ',')) {
        world.add_gun_action(wand, action, false);
        ++count;
    }
    auto set_if = [&](const std::optional<std::string>& value, const char* field) {
        if (value) set_text_in_each(world, wand, "AbilityComponent", field, *value);
    };
    // One switch sets both the maximum and the current mana, so the wand starts full. Fields whose
    // switch is unset keep the values from the wand's file.
    set_if(sw.mana, "mana_max");
    set_if(sw.mana, "mana");
    set_if(sw.fire_wait, "gunaction_config.fire_rate_wait");
    set_if(sw.reload, "gun_config.reload_time");
    set_if(sw.mana_charge, "mana_charge_speed");
    // Three listed cards give a capacity of 3; the floor of 1 covers a list that yields no cards.
    set_text_in_each(world, wand, "AbilityComponent", "gun_config.deck_capacity",
                     sw.capacity ? *sw.capacity : std::to_string(std::max(count, 1)));
}

// KR_FLASKSTART: an amount of water, or "material:amount" pieces joined by ";".
MaterialCounts flask_start_counts(const std::string& value) {
    // Without a colon the whole text is the amount, so "750" means 750 of water.
    if (value.find(':') == std::string::npos) return {{"water", std::atof(value.c_str())}};
    MaterialCounts counts;
    // "water:500;oil:200" gives two entries. The split is at the last colon of a piece, and a
    // piece without one is dropped.
    for (const std::string& piece : split_string(value, ';'))
        if (const size_t colon = piece.rfind(':'); colon != std::string::npos)
            counts.push_back({piece.substr(0, colon), std::atof(piece.c_str() + colon + 1)});
    return counts;
}

// Prints each component of the flask with those fields whose names contain one of four words. The
// break keeps a name that matches several words from being printed twice.
void print_flask_components(EntityRuntime& world, int flask) {
    for (int id : world.get_components(flask, "", "", true)) {
        const ComponentRecord* c = world.find_component(id);
        if (!c) continue;
        std::printf("flask comp %s:", c->type.c_str());
        for (const auto& [name, value] : c->fields)
            for (const char* word : {"script", "execute", "count_per", "init"})
                if (name.find(word) != std::string::npos) {
                    std::printf(" %s=%s", name.c_str(), value.c_str());
                    break;
                }
        std::printf("\n");
    }
}

// Expects an entity that is already spawned. The switches that change a wand act before add_item,
// while those for flasks act after it and only on items tagged "potion".
void give_item(EntityRuntime& world, int player, std::unique_ptr<PlayerInventory>& inventory, GunRuntime& gun,
               int item) {
    const CoreSwitches& sw = core_switches();
    set_parent(world, item, player);
    make_unpickable(world, item);
    // The pointer belongs to the caller, so the first item creates the inventory and later items
    // join the same one.
    if (!inventory) inventory = std::make_unique<PlayerInventory>(world, &gun);
    const bool potion = world.has_tag(item, "potion");
    // Read before add_item, so it describes slot 0 as the earlier items left it. Once that slot is
    // filled, later wands get neither the extra spell nor the deck.
    const bool first_wand = inventory->wand_slots[0] == 0 && !potion;
    if (sw.spell && first_wand) world.add_gun_action(item, *sw.spell, false);
    // Runs after the extra spell is added, so with both switches set the deck replacement has the
    // last word on the wand's children.
    if (sw.deck && first_wand) replace_deck(world, item, sw);
    // This is a setting of the whole world, not of the item; repeating it for each item writes the
    // same value again.
    if (sw.unlimited && world.world_state_entity() != 0)
        set_text_in_each(world, world.world_state_entity(), "WorldStateComponent", "perk_infinite_spells", "1");
    world.inventory_list.push_back(item);
    inventory->add_item(item);
    if (!potion) return;
    if (sw.flask_start) {
        // Only the first material inventory of the flask is filled; a flask without one is left as
        // it is.
        const std::vector<int> holders = world.get_components(item, "MaterialInventoryComponent", "", true);
        if (!holders.empty()) write_material_counts(world, holders.front(), flask_start_counts(*sw.flask_start));
    }
    if (sw.flask_debug) print_flask_components(world, item);
}

// KR_FULL: loose cards in the entity world's inventory list, not in the player inventory.
void give_loose_cards(EntityRuntime& world, int player, const std::string& actions) {
    for (const std::string& action : comma_pieces(actions)) {
        // Every card starts from the same generic file and becomes a particular spell through the
        // action_id set below.
        const int card = world.spawn_from_xml(kCardFile, 0, 0, 0, false, nullptr);
        // Id 0 means the spawn failed; the remaining cards are still tried.
        if (card == 0) continue;
        set_text_in_each(world, card, "ItemActionComponent", "action_id", action);
        world.set_name(card, action);
        set_parent(world, card, player);
        make_unpickable(world, card);
        world.inventory_list.push_back(card);
    }
}

}  // namespace

void give_starting_inventory(const Wak& wak, EntityRuntime& world, GunRuntime& gun, int player,
                             std::unique_ptr<PlayerInventory>& inventory) {
    std::vector<std::string> items = player_file_items(wak);
    // Covers an unreadable or unparsable player file as well as one that lists no items.
    if (items.empty())
        items = {"data/entities/items/starting_wand.xml", "data/entities/items/starting_bomb_wand.xml",
                 "data/entities/items/pickup/potion_water.xml"};
    // Order matters: the items are filed in list order, and the first wand among them is the one
    // the deck and spell switches change.
    for (const std::string& path : items)
        if (const int item = world.spawn_from_xml(path, 0, 0, 0, false, nullptr); item != 0)
            give_item(world, player, inventory, gun, item);
    if (const std::optional<std::string>& full = core_switches().full) give_loose_cards(world, player, *full);
    // The inventory is still null when no item could be spawned, and slot 0 stays 0 when no wand
    // was filed there; in both cases nothing is equipped.
    if (inventory && inventory->wand_slots[0] != 0) gun.equip(inventory->wand_slots[0]);
}

}  // namespace kr

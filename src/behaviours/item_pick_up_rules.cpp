/*
 * Decides whether the player may take an item, and handles what follows from that: payment,
 * messages, and dropping something to make room. allow_item_pickup checks the price, then holds
 * back wands that need a slot choice, then asks inventory_pick_rules, and charges only after all
 * of them agree. Refusals are reported through the pick-up state or the world's message list. The
 * remaining functions name items, list what an entity carries and make a creature throw its held
 * item.
 */
#include "behaviours/item_pick_up_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "behaviours/behaviour_switches.h"
#include "behaviours/player_control.h"
#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "entities/display_text.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "lua/lua_host.h"
#include "lua/random_unit.h"

namespace kr {

namespace {

constexpr const char* kShopEvent = "event_cues/shop_item/create";
constexpr double kDropLift = 5;        // a wand or flask that makes room lands this far above the player
constexpr int kNpcPickableAfter = 100;  // ticks before a creature's dropped item can be taken
constexpr float kNpcDropLift = 15;
constexpr double kNpcThrowSpeed = 160.0 / 60.0;  // pixels per tick

// Empty without a translation host, so callers need a fallback text.
std::string translated(const std::string& key) {
    LuaHost* host = translation_host();
    return host ? host->translate(key) : std::string();
}

void append_message(EntityRuntime& world, std::string text) {
    world.messages.push_back(OnScreenMessage{"", std::move(text), false});
}

// The last enabled ItemCostComponent's cost, truncated; -1 without one.
int item_price(EntityRuntime& world, int item) {
    // A price of 0 differs from -1: the item is still a purchase and goes through buy.
    int price = -1;
    for (const int c : world.get_components(item, "ItemCostComponent", "", false))
        price = int(std::atof(world.component_text_or(c, "cost", "").c_str()));
    return price;
}

// Prefers the display callback, then the first ItemComponent's item_name, of which only names
// starting with "$" are translated. May return an empty string, which refuse_for_gold replaces
// with "item".
std::string purchase_name(EntityRuntime& world, int item) {
    std::string name = world.callbacks.item_display_name ? world.callbacks.item_display_name(item) : std::string();
    if (!name.empty()) return name;
    const std::vector<int> items = world.get_components(item, "ItemComponent", "", true);
    if (items.empty()) return name;
    name = world.component_text_or(items.front(), "item_name", "");
    if (!name.empty() && name[0] == '$' && translation_host()) name = translated(name);
    return name;
}

void refuse_for_gold(ItemRules& r, int item) {
    std::string text = translated("$itempickup_notenoughgold");
    if (text.empty()) text = "Not enough gold to purchase '$0'";
    const std::string name = purchase_name(r.world, item);
    // Only the first "$0" is replaced, and a translation without it is shown as it stands.
    const size_t at = text.size() >= 2 ? text.find("$0") : std::string::npos;
    if (at != std::string::npos) text.replace(at, 2, name.empty() ? "item" : name);
    r.pick_up.message = std::move(text);
    r.pick_up.message_timer = PickUpState::kMessageTicks;
}

// The caller must already have checked that the player can afford the price.
void buy(ItemRules& r, int item, int price) {
    EntityRuntime& world = r.world;
    world.spend_player_money(price);
    // Disabled cost components go too, so the item cannot be charged for again later.
    for (const int c : world.get_components(item, "ItemCostComponent", "", true)) world.remove_component(c);
    // The loop runs over a copy because remove_component may change the entity's own list, and the
    // lookup skips ids already gone when their turn comes.
    for (const int c : std::vector<int>(world.find_entity(item)->components))
        if (world.find_component(c) && world.component_has_tag(c, "shop_cost")) world.remove_component(c);
    if (r.play_event) {
        const EntityRecord* e = world.find_entity(item);
        r.play_event(kShopEvent, e->x, e->y, 1.0);
    }
    if (entity_switches().script_log)
        std::printf("frame %d: bought %d for %d gold%c", world.frame_number(), item, price, '\n');
}

}  // namespace

bool allow_item_pickup(ItemRules& r, int item) {
    if (!r.world.find_entity(item)) return false;
    const int price = item_price(r.world, item);
    // Having exactly the price is enough.
    if (price != -1 && r.world.player_money() < price) {
        refuse_for_gold(r, item);
        return false;
    }
    const PlayerInventory* inventory = r.player.inventory.get();
    // A wand waits in pending_wand until the player has chosen a slot. The first waiting wand
    // keeps its place, and none is parked while the inventory is open.
    if (inventory && inventory->is_wand(item) && !r.pick_up.wand_choice) {
        if (!r.control.inventory_open && r.pick_up.pending_wand == 0) r.pick_up.pending_wand = item;
        return false;
    }
    // This has to come before buy, since a refusal after payment would cost the player gold for
    // nothing.
    if (!inventory_pick_rules(r, item)) return false;
    if (price != -1) buy(r, item, price);
    return true;
}

bool inventory_pick_rules(ItemRules& r, int item) {
    EntityRuntime& world = r.world;
    if (behaviour_switches().inventory_log)
        std::printf("allow_pick %d (frame %d, open %d)%c", item, world.frame_number(), int(r.control.inventory_open),
                    '\n');
    PlayerInventory* inventory = r.player.inventory.get();
    if (!inventory) return true;
    const bool wand = inventory->is_wand(item);
    const bool flask = inventory->has_component(item, "MaterialInventoryComponent");
    // Other kinds of item need no inventory place and are accepted even while the inventory is
    // open.
    if (!wand && !flask && !inventory->has_component(item, "ItemActionComponent")) return true;
    if (r.control.inventory_open) {
        append_message(world, "Close the inventory first to pick '" + item_pickup_name(world, item) + "'");
        return false;
    }
    if (inventory->preferred_location(item).kind != 0) return true;
    // Stays 0 for ItemActionComponent items that are neither wand nor flask, so they never push
    // anything out. The mask keeps the index within 0 to 3, which requires at least four slots in
    // each list.
    int room = 0;
    if (wand) room = inventory->wand_slots[size_t(r.player.selected_wand_slot & 3)];
    else if (flask && r.player.selected_item_slot >= 0) room = inventory->item_slots[size_t(r.player.selected_item_slot & 3)];
    if (room != 0 && r.release_item_to_world) {
        const WorldPoint at = r.player_position ? r.player_position() : WorldPoint{};
        r.release_item_to_world(room, at.x, at.y - kDropLift, 0, 0);
        // The place is looked up again, as dropping an item need not have opened one that suits
        // this item.
        if (inventory->preferred_location(item).kind != 0) return true;
    }
    append_message(world, "Cannot pick '" + item_pickup_name(world, item) + "'. Please get rid of an item to make space for it");
    return false;
}

// Unlike purchase_name, this tries to translate every item_name and keeps the raw name when the
// translation is empty.
std::string item_pickup_name(EntityRuntime& world, int item) {
    if (world.callbacks.item_display_name) {
        std::string shown = world.callbacks.item_display_name(item);
        if (!shown.empty()) return shown;
    }
    for (const int c : world.get_components(item, "ItemComponent", "", true)) {
        const std::string name = world.component_text_or(c, "item_name", "");
        if (name.empty()) continue;
        const std::string text = translation_host() ? translated(name) : std::string();
        return text.empty() ? name : text;
    }
    return "item";
}

std::vector<int> inventory_items_of(EntityRuntime& world, const PlayerInventory* inventory, int entity) {
    std::vector<int> out;
    // The player's list has a fixed order of wands, items, then full slots, leaving out empty
    // slots, which hold 0.
    if (entity == world.player && inventory) {
        for (const int id : inventory->wand_slots) if (id != 0) out.push_back(id);
        for (const int id : inventory->item_slots) if (id != 0) out.push_back(id);
        for (const int id : inventory->full_slots) if (id != 0) out.push_back(id);
        return out;
    }
    for (const int child : world.get_children(entity))
        if (!world.get_components(child, "ItemComponent", "", true).empty()) out.push_back(child);
    return out;
}

void npc_drop_held_item(ItemRules& r, int creature, float x, float y) {
    auto entry = r.npc_items.find(creature);
    if (entry == r.npc_items.end() || entry->second.item == 0) return;
    const int held = entry->second.item;
    // Cleared before the alive check, so the creature also lets go of an item that no longer
    // exists.
    entry->second.item = 0;
    entry->second.aiming = false;
    EntityRuntime& world = r.world;
    if (!world.is_alive(held)) return;

    // The generator is shared, so changing the number or order of these three draws alters later
    // random results elsewhere.
    const uint32_t side = r.rng();
    const double u = random_unit(r.rng);
    const double v = random_unit(r.rng);
    double ex = u * 40;
    if (side % 2 == 0) ex = -ex;
    // Negative y is up. With u and v both 0.5 and an odd side, the aim is (20, -65) and the
    // velocity about (0.78, -2.55): the aim sets the direction while the speed stays at 160/60.
    const double ey = v * 30 - 80;
    const double length = std::max(std::hypot(ex, ey), 0.001);
    const double from_y = double(y) - kNpcDropLift;
    if (r.release_item_to_world)
        r.release_item_to_world(held, x, from_y, ex / length * kNpcThrowSpeed, ey / length * kNpcThrowSpeed);
    // Disabled ItemComponents get the delay as well, so enabling one later does not lift it early.
    for (const int c : world.get_components(held, "ItemComponent", "", true))
        world.find_component(c)->fields["next_frame_pickable"] = std::to_string(world.frame_number() + kNpcPickableAfter);
    // The script receives the start and the point aimed at, not the velocity.
    world.send_script_event(held, "script_throw_item", "throw_item",
                            {LVal::number(x), LVal::number(from_y), LVal::number(x + ex), LVal::number(from_y + ey)});
    if (behaviour_switches().ai_log)
        std::printf("frame %d: npc %d drops %d%c", world.frame_number(), creature, held, '\n');
}

}  // namespace kr

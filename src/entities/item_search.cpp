// The player's side of items: the search for items to pick up near the
// player, the HUD's prompt line, the interact key, and the player's wallet.
#include <cmath>
#include <cstdlib>
#include <string>

#include "entities/display_text.h"
#include "entities/entity_runtime.h"

namespace kr {

namespace {

constexpr double kReach = 22;      // farthest item the player can take
constexpr double kAutoReach = 16;  // auto-pick-up items come this close
constexpr double kInteractRadius = 10;

// A field a component does not store reads as empty text.
const std::string& text_of(const ComponentRecord& c, const char* field) {
    // The shared empty string lets a missing field be returned by reference without dangling.
    static const std::string empty;
    auto it = c.fields.find(field);
    return it == c.fields.end() ? empty : it->second;
}

// Drops the fraction, so "12.9" gives 12, and a missing field gives 0.
long long whole_part(const ComponentRecord& c, const char* field) {
    return static_cast<long long>(std::atof(text_of(c, field).c_str()));
}

// The item's position lifted by 3 against the searcher's lifted by 4.
double lifted_distance(const EntityRecord& item, double x, double y) {
    // The two lifts leave a net offset of 1: the distance is 0 for an item at the same x whose y
    // is one less than the searcher's.
    return std::hypot(item.x - x, (item.y - 3) - (y - 4));
}

// The player's first WalletComponent, disabled ones included; null without one.
ComponentRecord* player_wallet(EntityRuntime& world) {
    const std::vector<int> wallets = world.get_components(world.player, "WalletComponent", "", true);
    return wallets.empty() ? nullptr : world.find_component(wallets.front());
}

// Calls visit(item, distance, auto_pickup) for every item the player could
// take now: pickable, due and in reach, by ascending id; parented ones only
// when the search allows them.
template <class Visit>
void scan_items(EntityRuntime& world, double x, double y, bool with_parented, Visit&& visit) {
    for (const int id : world.entities_with_component("ItemComponent")) {
        if (id == world.player) continue;
        const EntityRecord* e = world.find_entity(id);
        if (!with_parented && e->parent != 0) continue;
        const double d = lifted_distance(*e, x, y);  // the cheap test first
        if (d > kReach) continue;
        // Disabled components are left out here, so an entity whose item components are all
        // disabled is skipped.
        const std::vector<int> items = world.get_components(id, "ItemComponent", "", false);
        if (items.empty()) continue;
        // The first enabled component alone decides for the entity.
        const ComponentRecord& item = *world.find_component(items.front());
        if (text_of(item, "is_pickable") == "0") continue;
        if (world.frame_counter < whole_part(item, "next_frame_pickable")) continue;
        visit(id, d, text_of(item, "auto_pickup") == "1");
    }
}

}  // namespace

// Works in two phases: the scan only collects ids, and the taking follows, because pick_up_item
// runs scripts that may change the entities being walked. Automatic items go first and need no
// key; then a key press takes the single nearest other item.
std::vector<int> EntityRuntime::pick_up_items_near(double x, double y, bool key_pressed) {
    std::vector<int> picked;
    if (!is_alive(player)) return picked;
    std::vector<int> automatic;
    int nearest = 0;
    double best = 1e300;
    // Parented items are let through here, so what keeps a carried item from being taken again is
    // the is_pickable "0" set by pick_up_item.
    scan_items(*this, x, y, true, [&](int id, double d, bool auto_pickup) {
        if (auto_pickup) {
            // An automatic item at distance 18 is within the scan's reach but is left alone, and
            // it never competes for the key press.
            if (d <= kAutoReach) automatic.push_back(id);
        } else if (d < best) {
            // The strict comparison keeps the lowest id when two items are equally near, since the
            // scan goes by ascending id.
            best = d;
            nearest = id;
        }
    });
    const auto take = [&](int id) {
        // A refused payment leaves the item where it is and out of the returned list. Without the
        // hook items cost nothing.
        if (callbacks.pay_for_item && !callbacks.pay_for_item(id)) return;
        pick_up_item(id, player);
        picked.push_back(id);
    };
    for (const int id : automatic) take(id);
    if (key_pressed && nearest != 0) take(nearest);
    return picked;
}

int EntityRuntime::nearest_prompt_item(double x, double y) {
    if (!is_alive(player)) return 0;
    int nearest = 0;
    double best = 1e300;
    // Takes the same nearest choice as the key press, but without parented items. The result is 0
    // when nothing qualifies.
    scan_items(*this, x, y, false, [&](int id, double d, bool auto_pickup) {
        if (!auto_pickup && d < best) {
            best = d;
            nearest = id;
        }
    });
    return nearest;
}

std::string EntityRuntime::pick_up_prompt_text(double x, double y) {
    // Starting at the reach lets one comparison serve as both the range limit and the search for
    // the nearest item.
    double best = kReach;
    std::string text;
    for (const int id : entities_with_component("ItemComponent")) {
        if (id == player) continue;
        const EntityRecord& e = *find_entity(id);
        const double d = lifted_distance(e, x, y);
        if (!(d < best)) continue;
        for (const int c : get_components(id, "ItemComponent", "", false)) {
            const ComponentRecord& item = *find_component(c);
            if (text_of(item, "is_pickable") == "0" || text_of(item, "auto_pickup") == "1") continue;
            // Once a component of this item is accepted, best equals d, so the item's further
            // components fail here and the first suitable one supplies the text.
            if (!(d < best)) continue;
            best = d;
            const std::string& custom = text_of(item, "custom_pickup_string");
            std::string verb = custom.empty() ? "Pick up" : display_text_for_key(custom);
            // Display text may carry this prefix of 11 characters, which would read oddly after
            // the key letter; "Item " is cut from names likewise.
            if (verb.rfind("Itempickup ", 0) == 0) verb.erase(0, 11);
            std::string name = text_of(item, "item_name");
            // The name comes from item_name, then the entity's name, then the last part of its
            // file path. A path without a slash is used whole, because npos + 1 is 0.
            if (!name.empty()) name = display_text_for_key(name);
            else if (!e.name.empty()) name = e.name;
            else name = e.filename.substr(e.filename.rfind('/') + 1);
            if (name.rfind("Item ", 0) == 0) name.erase(0, 5);
            // A non-empty answer from the hook overrides the name worked out above.
            if (callbacks.item_display_name) {
                std::string shown = callbacks.item_display_name(id);
                if (!shown.empty()) name = std::move(shown);
            }
            text = "E  " + verb + " " + name;
        }
    }
    return text;
}

// One key press reaches at most one interactable: the first in range in the order of the entity
// list, not the nearest.
void EntityRuntime::use_interactables(int user, double x, double y, bool key_pressed) {
    if (!key_pressed) return;
    for (const int id : entities_with_component("InteractableComponent")) {
        if (id == user) continue;
        const EntityRecord& e = *find_entity(id);
        for (const int c : get_components(id, "InteractableComponent", "", false)) {
            const ComponentRecord& reach = *find_component(c);
            const std::string& radius = text_of(reach, "radius");
            const double r = radius.empty() ? kInteractRadius : std::atof(radius.c_str());
            const double dx = e.x - x, dy = e.y - y;
            // Compares squares to avoid a root: with radius 10, offsets 6 and 8 give 100, which
            // still counts as in range.
            if (dx * dx + dy * dy > r * r) continue;
            send_script_event(id, "script_interacting", "interacting",
                              {LVal::number(user), LVal::number(id), LVal::string(std::string(text_of(reach, "ui_text")))});
            // Leaving at once also means that the references held here are not read again after
            // the script, which may have changed the entity.
            return;
        }
    }
}

int EntityRuntime::player_money() {
    const ComponentRecord* wallet = player_wallet(*this);
    return wallet ? static_cast<int>(whole_part(*wallet, "money")) : 0;
}

// Moves the amount from one field to the other: money 100 and money_spent 20 become 70 and 50 for
// an amount of 30. Without a wallet nothing happens.
void EntityRuntime::spend_player_money(int amount) {
    ComponentRecord* wallet = player_wallet(*this);
    if (!wallet) return;
    const long long money = whole_part(*wallet, "money") - amount;
    const long long spent = whole_part(*wallet, "money_spent") + amount;
    wallet->fields["money"] = std::to_string(money);
    wallet->fields["money_spent"] = std::to_string(spent);
}

}  // namespace kr

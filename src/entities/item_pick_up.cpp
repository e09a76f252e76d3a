// The act of picking an item up, for any picker.
#include <algorithm>
#include <cstdlib>

#include "entities/entity_runtime.h"

namespace kr {

namespace {

const char* const kPickSoundBank = "data/audio/Desktop/event_cues.bank";
const char* const kPickSoundEvent = "event_cues/pick_item_generic/create";

// A field a component does not store reads as empty text.
std::string stored_text(const ComponentRecord& c, const char* field) {
    auto it = c.fields.find(field);
    return it == c.fields.end() ? std::string() : it->second;
}

}  // namespace

// Orbs and the sound come before the scripts, because a script may kill the item and end the
// pick-up early. Only an item that outlives its scripts joins the inventory list and gets a
// parent.
void EntityRuntime::pick_up_item(int item, int picker) {
    for (int id : get_components(item, "OrbComponent", "", true)) {
        const int orb = std::atoi(stored_text(components.at(id), "orb_id").c_str());
        // Both are sets, so picking up the same orb id again adds nothing. A missing orb_id reads
        // as 0.
        orbs_this_run.insert(orb);
        orbs_all_time.insert(orb);
    }

    const std::vector<int> items = get_components(item, "ItemComponent", "", true);
    if (callbacks.play_sound_at && !items.empty()) {
        const EntityRecord* e = find_entity(item);
        // An item that stores no play_pick_sound still makes the sound; a stored value other than
        // "1" silences it.
        const std::string sound = stored_text(components.at(items.front()), "play_pick_sound");
        if (e && (sound.empty() || sound == "1")) callbacks.play_sound_at(kPickSoundBank, kPickSoundEvent, e->x, e->y);
    }

    bool script_ran = false;
    for (int id : get_components(item, "LuaComponent", "", false)) {
        // The id list was taken before the loop, so a script that kills the item must also stop
        // the scripts after it.
        if (!is_alive(item)) break;
        const ComponentRecord* script = find_component(id);  // an earlier script may have removed it
        const std::string file = script ? stored_text(*script, "script_item_picked_up") : std::string();
        if (file.empty()) continue;
        script_ran = true;
        run_script(item, id, file, "item_pickup",
                   {LVal::number(item), LVal::number(picker), LVal::string(get_name(item))});
    }
    if (!is_alive(item)) return;

    if (picker == player) {
        // The standard message appears only when no pick-up script ran.
        if (!script_ran) {
            std::string shown = callbacks.item_display_name ? callbacks.item_display_name(item) : std::string();
            if (shown.empty()) shown = get_name(item);
            if (shown.empty()) shown = get_filename(item);
            print_message("picked up", shown, 0);
        }
        inventory_list.push_back(item);
    }

    if (EntityRecord* e = find_entity(item)) e->parent = picker;
    // The components are fetched again because scripts may have changed them since the first list.
    // The "0" keeps item searches from offering the item again.
    for (int id : get_components(item, "ItemComponent", "", true))
        components.at(id).fields["is_pickable"].assign(1, '0');
    if (callbacks.refresh_body_slot) callbacks.refresh_body_slot(item);
}

void EntityRuntime::remove_from_inventory_list(int item) {
    const auto it = std::find(inventory_list.begin(), inventory_list.end(), item);
    if (it == inventory_list.end()) return;
    // Removing an entry below this count moves the later ones down by one. With 3 placed, removing
    // index 1 leaves 2, while removing index 3 leaves 3.
    if (size_t(it - inventory_list.begin()) < inventory_list_placed) --inventory_list_placed;
    inventory_list.erase(it);
}

}  // namespace kr

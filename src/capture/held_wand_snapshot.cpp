#include "capture/held_wand_snapshot.h"

#include <vector>

#include "behaviours/player_inventory.h"
#include "entities/entity_runtime.h"
#include "entities/field_readers.h"
#include "entities/runtime_routines.h"
#include "entities/value_text.h"
#include "lua/lua_host.h"
#include "spells/wand_item.h"

namespace kr {

namespace {

// Non-zero, or a text that is no number; false when missing or empty.
bool flag_field(const FieldMap& fields, const char* name) {
    auto it = fields.find(name);
    if (it == fields.end() || it->second.empty()) return false;
    double x = 0;
    return !text_to_number(it->second, x) || x != 0;
}

std::vector<std::string> action_ids(EntityRuntime& world, const std::vector<int>& cards) {
    std::vector<std::string> ids;
    for (int card : cards) ids.push_back(card == 0 ? std::string() : item_action_id(world, card));
    return ids;
}

GifWandMeta wand_meta(EntityRuntime& world, const PlayerInventory& inventory, int slot, int wand,
                      const ComponentRecord& ability, LuaHost* lua) {
    const FieldMap& f = ability.fields;
    auto integer = [&](const char* name, double def) { return truncate_to_int(field_number_or(f, name, def)); };
    GifWandMeta m;
    m.slot = slot;
    if (auto it = f.find("ui_name"); it != f.end()) m.name = it->second;
    if (lua && !m.name.empty())
        if (const std::string& translated = lua->translate(m.name); !translated.empty()) m.name = translated;
    m.shuffle = flag_field(f, "gun_config.shuffle_deck_when_empty");
    m.spells_per_cast = integer("gun_config.actions_per_round", 1);
    m.cast_delay = integer("gunaction_config.fire_rate_wait", 0);
    m.recharge_time = integer("gun_config.reload_time", 0);
    m.capacity = integer("gun_config.deck_capacity", 0);
    m.mana_max = field_number_or(f, "mana_max", 0);
    m.mana_charge_speed = field_number_or(f, "mana_charge_speed", 0);
    m.spread_degrees = field_number_or(f, "gunaction_config.spread_degrees", 0);
    m.speed_multiplier = field_number_or(f, "gunaction_config.speed_multiplier", 1);
    m.always_cast = action_ids(world, inventory.permanent_cards(wand));
    m.deck = action_ids(world, inventory.wand_cards(wand));
    return m;
}

}  // namespace

GifMeta snapshot_held_wands(const HeldWandRun& run, EntityRuntime* world, const PlayerInventory* inventory,
                            int selected_wand_slot, LuaHost* lua) {
    GifMeta meta;
    meta.build = run.build;
    meta.seed = run.seed;
    meta.mode = run.castprobe ? "castprobe" : "world";
    if (!world || !inventory) return meta;
    meta.active_wand = selected_wand_slot;
    for (int slot = 0; slot < int(inventory->wand_slots.size()); ++slot) {
        const int wand = inventory->wand_slots[size_t(slot)];
        const std::vector<int> abilities = world->get_components(wand, "AbilityComponent", "", true);
        const ComponentRecord* ability = abilities.empty() ? nullptr : world->find_component(abilities.front());
        if (wand != 0 && ability) meta.wands.push_back(wand_meta(*world, *inventory, slot, wand, *ability, lua));
    }
    return meta;
}

}  // namespace kr

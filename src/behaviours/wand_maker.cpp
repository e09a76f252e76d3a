/*
 * Composes wands from one set of values: reads them from a held wand, steps them, and writes them
 * to a held wand or a new one. A creation runs over several frames: create_wand spawns the entity
 * and copies the values, update_creation clears its cards until the countdown ends, then writes
 * the wand and hands it to the player, and update_watch looks for it in the slots. The last two
 * must be called once per frame. Each button or stage reports through the shared status text.
 */
#include "behaviours/wand_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "entities/entity_runtime.h"
#include "entities/field_readers.h"
#include "spells/effect_cells.h"
#include "spells/gun_runtime.h"
#include "spells/split_list_trimmed.h"
#include "spells/wand_item.h"

namespace kr {

namespace {

constexpr const char* kNoWand = "no wand in the hand";

std::vector<int> ability_components(EntityRuntime& world, int wand) {
    return world.get_components(wand, "AbilityComponent", "", true);
}

std::string fixed(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The size of one button step and the inclusive range that the result is clamped to.
struct StatRule {
    double step, lo, hi;
};

StatRule rule_of(MakerStat stat) {
    switch (stat) {
    case MakerStat::spells_per_cast:
    case MakerStat::capacity: return {1, 1, 26};
    case MakerStat::cast_delay:
    case MakerStat::recharge: return {1, -21, 600};
    case MakerStat::mana_max:
    case MakerStat::mana_charge: return {50, 0, 100000};
    case MakerStat::spread: return {1, -35, 90};
    case MakerStat::speed: return {0.1, 0.1, 5};
    }
    return {1, 0, 0};
}

// The whole-number member of the stat; null for spread and speed.
template <class Values>
auto whole_value(Values& v, MakerStat stat) -> decltype(&v.capacity) {
    // The return type follows Values, so a const set of values gives a pointer to const; step and
    // value_text share this one mapping.
    switch (stat) {
    case MakerStat::spells_per_cast: return &v.spells_per_cast;
    case MakerStat::cast_delay: return &v.cast_delay;
    case MakerStat::recharge: return &v.recharge;
    case MakerStat::mana_max: return &v.mana_max;
    case MakerStat::mana_charge: return &v.mana_charge;
    case MakerStat::capacity: return &v.capacity;
    case MakerStat::spread:
    case MakerStat::speed: return nullptr;
    }
    return nullptr;
}

}  // namespace

// A card is a child with an ItemActionComponent; other children are left alone.
void kill_wand_cards(EntityRuntime& world, int wand) {
    for (int child : world.get_children(wand))
        if (!world.get_components(child, "ItemActionComponent", "", true).empty()) world.kill_entity(child);
}

void WandMaker::write_wand(EntityRuntime& world, PlayerInventory* inventory, int wand, const WandMakerValues& v,
                           bool replace_cards) {
    // The written capacity never falls below the deck: capacity 10 with 12 spells writes 12. The
    // values themselves are not changed.
    const int capacity = std::max(v.capacity, int32_t(std::min<size_t>(v.deck.size(), INT32_MAX)));
    for (int c : ability_components(world, wand)) {
        ComponentRecord* r = world.find_component(c);
        if (!r) continue;
        auto& f = r->fields;
        f["gun_config.shuffle_deck_when_empty"] = v.shuffle ? "1" : "0";
        f["gun_config.actions_per_round"] = std::to_string(v.spells_per_cast);
        f["gun_config.reload_time"] = std::to_string(v.recharge);
        f["gunaction_config.fire_rate_wait"] = std::to_string(v.cast_delay);
        f["gun_config.deck_capacity"] = std::to_string(capacity);
        f["gunaction_config.spread_degrees"] = fixed("%.1f", v.spread);
        f["gunaction_config.speed_multiplier"] = fixed("%.2f", v.speed);
        f["mana_max"] = std::to_string(v.mana_max);
        // The wand starts with full mana.
        f["mana"] = std::to_string(v.mana_max);
        f["mana_charge_speed"] = std::to_string(v.mana_charge);
    }
    if (replace_cards) {
        // The old cards go first, because afterwards they could not be told from the ones added
        // here.
        kill_wand_cards(world, wand);
        for (const std::string& id : v.always_cast) world.add_gun_action(wand, id, true);
        for (const std::string& id : v.deck) world.add_gun_action(wand, id, false);
    }
    // Told last, so that the listener finds the new fields and cards in place.
    if (inventory && inventory->on_wand_changed) inventory->on_wand_changed(wand);
}

void WandMaker::load_held(EntityRuntime& world, PlayerInventory* inventory, int wand) {
    if (wand == 0) {
        status = kNoWand;
        return;
    }
    // With several ability components the last one read decides; with none, the stats keep their
    // earlier values while the lists below are still replaced.
    for (int c : ability_components(world, wand)) {
        const ComponentRecord* r = world.find_component(c);
        if (!r) continue;
        const FieldMap& f = r->fields;
        values.shuffle = field_number_or(f, "gun_config.shuffle_deck_when_empty", 0) != 0;
        values.spells_per_cast = field_whole_or(f, "gun_config.actions_per_round", 1);
        values.cast_delay = field_whole_or(f, "gunaction_config.fire_rate_wait", 0);
        values.recharge = field_whole_or(f, "gun_config.reload_time", 0);
        values.mana_max = field_whole_or(f, "mana_max", 0);
        values.mana_charge = field_whole_or(f, "mana_charge_speed", 0);
        values.capacity = field_whole_or(f, "gun_config.deck_capacity", 1);
        values.spread = field_number_or(f, "gunaction_config.spread_degrees", 0);
        values.speed = field_number_or(f, "gunaction_config.speed_multiplier", 1);
    }
    // Cleared even without an inventory, which then leaves both lists empty.
    values.always_cast.clear();
    values.deck.clear();
    if (inventory) {
        for (int card : inventory->permanent_cards(wand)) values.always_cast.push_back(item_action_id(world, card));
        for (int card : inventory->wand_cards(wand))
            if (card != 0) values.deck.push_back(item_action_id(world, card));
    }
    status = "loaded the wand in the hand";
}

void WandMaker::apply_to_held(EntityRuntime& world, PlayerInventory* inventory, int wand) {
    if (wand == 0) {
        status = kNoWand;
        return;
    }
    write_wand(world, inventory, wand, values, true);
    status = "applied to the wand in the hand";
}

void WandMaker::create_wand(EntityRuntime& world, double x, double y, bool announce) {
    // If no entity comes back (0), update_creation does nothing.
    pending.entity = world.load_entity(kMadeWandFile, x, y);
    pending.countdown = kMakingFrames;
    // A copy, so panel changes during the countdown do not reach this wand.
    pending.values = values;
    made_wand = pending.entity;
    if (announce) status = "making the wand...";
}

void WandMaker::make_test_wand(EntityRuntime& world, std::string_view lists, double x, double y) {
    // "A,B|C" gives the deck A, B and the always-cast list C. Without a bar the whole text is the
    // deck. The capacity is left alone, as write_wand raises it when needed.
    const size_t bar = lists.find('|');
    values.deck = split_comma_list(lists.substr(0, bar));
    values.always_cast =
        bar == std::string_view::npos ? std::vector<std::string>{} : split_comma_list(lists.substr(bar + 1));
    create_wand(world, x, y, false);
}

void WandMaker::step(MakerStat stat, int direction, bool shift) {
    const StatRule r = rule_of(stat);
    // A direction of 0 counts as up.
    const double by = r.step * (shift ? 10 : 1) * (direction < 0 ? -1 : 1);
    // Clamped as a double before the cast, so the sum cannot overflow the integer.
    if (int32_t* v = whole_value(values, stat)) {
        *v = int32_t(std::clamp(double(*v) + by, r.lo, r.hi));
    } else if (stat == MakerStat::spread) {
        values.spread = std::clamp(values.spread + by, r.lo, r.hi);
    } else {
        // Rounded to tenths so that repeated steps of 0.1 gather no floating-point error; 4.7 with
        // shift becomes 5.7 and is clamped to 5.
        values.speed = std::clamp(std::round((values.speed + by) * 10) / 10, r.lo, r.hi);
    }
}

void WandMaker::fit_capacity_to_deck() {
    // A negative capacity is taken as 0, since the cast to size_t would turn it into a huge
    // number.
    if (values.deck.size() > size_t(std::max(values.capacity, 0))) values.capacity = int32_t(values.deck.size());
}

// Delays are kept in frames and shown in seconds at 60 frames each, so 10 frames read "0.17 s".
// The default case may dereference because spread and speed, the two stats with a null pointer,
// are handled before it.
std::string WandMaker::value_text(MakerStat stat) const {
    switch (stat) {
    case MakerStat::cast_delay: return fixed("%.2f s", values.cast_delay / 60.0);
    case MakerStat::recharge: return fixed("%.2f s", values.recharge / 60.0);
    case MakerStat::spread: return fixed("%.1f deg", values.spread);
    case MakerStat::speed: return fixed("x %.1f", values.speed);
    default: return std::to_string(*whole_value(values, stat));
    }
}

void WandMaker::update_creation(EntityRuntime& world, PlayerInventory* inventory, int player) {
    const int wand = pending.entity;
    // If the wand dies during the countdown, the creation simply stops advancing.
    if (wand == 0 || pending.countdown <= 0 || !world.is_alive(wand)) return;
    --pending.countdown;
    // Repeated on each frame of the countdown, the last included, so cards that appear late are
    // removed too. Starting from 6, the sixth call writes the wand.
    kill_wand_cards(world, wand);
    if (pending.countdown > 0) return;
    write_wand(world, inventory, wand, pending.values, true);
    for (int c : ability_components(world, wand))
        if (ComponentRecord* r = world.find_component(c)) r->fields["ui_name"] = "Custom wand";
    // Cleared before the player check, so the wand is finished once even with nobody to pick it
    // up; it then stays where it is, unwatched.
    pending.entity = 0;
    if (player == 0) return;
    world.pick_up_item(wand, player);
    watch = {wand, kWatchFrames};
    status = "new wand made";
}

int WandMaker::update_watch(const PlayerInventory* inventory, bool slot_key_pending) {
    if (watch.countdown <= 0) return -1;
    // The slots are still searched on the frame that brings the countdown to 0, before the wand is
    // reported as left on the ground.
    --watch.countdown;
    for (int i = 0; inventory && i < 4; ++i) {
        if (inventory->wand_slots[size_t(i)] != watch.entity) continue;
        // Ending the watch here makes the slot be returned once only. The return value counts from
        // 0, the status text from 1.
        watch = {};
        status = "new wand in your inventory (slot " + std::to_string(i + 1) + ")";
        return i;
    }
    // If another creation has begun since, made_wand differs and the old watch ends silently.
    if (watch.countdown == 0 && !slot_key_pending && watch.entity == made_wand)
        status = "new wand on the ground (the wand slots are full)";
    return -1;
}

int held_wand(const PlayerState& player) {
    // A negative item slot means that no item is selected, which leaves the wand in the hand.
    return player.gun && player.selected_item_slot < 0 ? player.gun->equipped_wand() : 0;
}

std::vector<std::string> split_comma_list(std::string_view text) {
    return split_list_dropping(text, [](char) { return false; });
}

}  // namespace kr

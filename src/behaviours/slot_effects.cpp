/*
 * Sums the active game effects by entity and writes the result into the effect lanes of each live
 * creature record. run_game_effects passes every effect row through add_to_totals, then gives each
 * creature slot a copy of its entity's totals and applies low-health boosts, the entity's own
 * multipliers and the stainless armour halving to that copy. effect_bits packs the flags, and
 * write_slot_effects compares everything with the SlotEffectState remembered for the slot, not
 * with the record itself. Code that rewrites a slot's walking speeds must therefore call
 * reset_slot_speed, or the next multiplier works from the old base.
 */
#include "behaviours/slot_effects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "behaviours/status_effects.h"
#include "entities/entity_runtime.h"

namespace kr {

namespace {

// The damage types in the order of the taken multipliers (DamageModelComponent's damage_multipliers.<type>).
constexpr std::array<std::string_view, kDamageTypeCount> kDamageTypeNames = {
    "melee",   "projectile",  "explosion",   "electricity", "fire",       "drill", "slice", "ice",
    "healing", "physics_hit", "radioactive", "poison",      "overeating", "curse", "holy"};

constexpr int kTagLogFrame = 30;

namespace bit {
// Flags of the record's ex8.x. The three taken from ent_state_bit share that lane with the others,
// so a new flag needs a power of two that neither this list nor ent_state_bit uses.
constexpr int32_t movement_disabled = 1, charmed = 2, berserk = 4, berserk_spares_friends = 8;
constexpr int32_t saving_grace = ent_state_bit::saving_grace, knockback = 32, knockback_immunity = 64;
constexpr int32_t confusion = 128, shoots_scripts = 256, mortal = 512, prey = 1024, homing_target = 2048;
constexpr int32_t player_unit = 4096, invisible = 8192, faster_levitation = 16384, polymorphed_player = 32768;
constexpr int32_t host_hp = ent_state_bit::host_hp, respawn = ent_state_bit::respawn;
}  // namespace bit

enum class Rule {
    disable_movement,
    charm,
    protection_all,
    protection_fire,
    protection_projectile,
    protection_electricity,
    protection_freeze,
    saving_grace,
    respawn,
    knockback,
    knockback_immunity,
    confusion,
    stainless_armour,
    weakness,
    teleportitis,
    slimy,
    protection_explosion,
    protection_melee,
    damage_multiplier,
    berserk,
    low_hp_boost,
    critical_boost,
    invisibility,
    faster_levitation,
    internal_fire,
    speed,
    frozen_speed_up,
};

struct RuleRow {
    Rule rule;
    float speed = 1;  // Rule::speed's factor
};

// Keyed by the exact effect name; several names can share one rule, and add_to_totals ignores a
// name that is not listed. The factor counts for Rule::speed alone and the factors multiply:
// MOVEMENT_FASTER with INTERNAL_ICE gives 1.5 * 0.75 = 1.125. The keys view string literals, so
// they stay valid for the whole run.
const std::unordered_map<std::string_view, RuleRow>& rule_table() {
    static const std::unordered_map<std::string_view, RuleRow> table = {
        {"FROZEN", {Rule::disable_movement}},
        {"PARALYSIS", {Rule::disable_movement}},
        {"ELECTROCUTION", {Rule::disable_movement}},
        {"CHARM", {Rule::charm}},
        {"PROTECTION_ALL", {Rule::protection_all}},
        {"PROTECTION_DURING_TELEPORT", {Rule::protection_all}},
        {"PROTECTION_FIRE", {Rule::protection_fire}},
        {"PROTECTION_PROJECTILE", {Rule::protection_projectile}},
        {"PROTECTION_ELECTRICITY", {Rule::protection_electricity}},
        {"PROTECTION_FREEZE", {Rule::protection_freeze}},
        {"SAVING_GRACE", {Rule::saving_grace}},
        {"RESPAWN", {Rule::respawn}},
        {"KNOCKBACK", {Rule::knockback}},
        {"KNOCKBACK_IMMUNITY", {Rule::knockback_immunity}},
        {"CONFUSION", {Rule::confusion}},
        {"STAINLESS_ARMOUR", {Rule::stainless_armour}},
        {"WEAKNESS", {Rule::weakness}},
        {"TELEPORTITIS", {Rule::teleportitis}},
        {"SLIMY", {Rule::slimy}},
        {"PROTECTION_EXPLOSION", {Rule::protection_explosion}},
        {"PROTECTION_MELEE", {Rule::protection_melee}},
        {"DAMAGE_MULTIPLIER", {Rule::damage_multiplier}},
        {"BERSERK", {Rule::berserk}},
        {"LOW_HP_DAMAGE_BOOST", {Rule::low_hp_boost}},
        {"CRITICAL_HIT_BOOST", {Rule::critical_boost}},
        {"INVISIBILITY", {Rule::invisibility}},
        {"FASTER_LEVITATION", {Rule::faster_levitation}},
        {"INTERNAL_FIRE", {Rule::internal_fire}},
        {"INTERNAL_ICE", {Rule::speed, 0.75f}},
        {"MOVEMENT_FASTER", {Rule::speed, 1.5f}},
        {"MOVEMENT_FASTER_2X", {Rule::speed, 2.5f}},
        {"MOVEMENT_SLOWER", {Rule::speed, 0.725f}},
        {"MOVEMENT_SLOWER_2X", {Rule::speed, 0.3625f}},
        {"FROZEN_SPEED_UP", {Rule::frozen_speed_up}},
    };
    return table;
}

std::string field_of(EntityRuntime& world, int component, const char* field) {
    return world.component_text_or(component, field, "");
}

// Scales all fifteen types, healing included; a type already at 0 stays at 0.
void scale_taken(DamageTaken& taken, float factor) {
    for (float& v : taken) v *= factor;
}

// Per-entity multipliers: the first DamageModelComponent's damage_multipliers.<type>, then the largest
// damage_multiplier of the enabled HitboxComponents on projectile and explosion damage. The multipliers lie
// together in the sorted field map: one walk over them, a "1" taken without parsing.
void apply_entity_multipliers(EntityRuntime& world, int entity, DamageTaken& taken) {
    static constexpr std::string_view kPrefix = "damage_multipliers.";
    const std::vector<int> models = world.get_components(entity, "DamageModelComponent", "", true);
    if (const ComponentRecord* model = models.empty() ? nullptr : world.find_component(models.front())) {
        // lower_bound lands on the first key not less than the prefix, and the walk stops at the
        // first key without it, so fields outside this group are not visited.
        for (auto it = model->fields.lower_bound(std::string(kPrefix));
             it != model->fields.end() && it->first.starts_with(kPrefix); ++it) {
            // An empty text means no multiplier. Parsing it would give 0 and make the entity
            // immune to that type.
            if (it->second.empty() || it->second == "1") continue;
            const std::string_view type = std::string_view(it->first).substr(kPrefix.size());
            const auto named = std::find(kDamageTypeNames.begin(), kDamageTypeNames.end(), type);
            if (named != kDamageTypeNames.end())
                taken[size_t(named - kDamageTypeNames.begin())] *= float(std::atof(it->second.c_str()));
        }
    }
    const std::vector<int> hitboxes = world.get_components(entity, "HitboxComponent", "", false);
    if (hitboxes.empty()) return;
    // A hitbox without a value counts as 1, so hitboxes of 0.5 and "" give 1, while a single 0.5
    // gives 0.5. The starting 0 is also the floor, which is why an entity without hitboxes has to
    // leave before this point: it would otherwise take no projectile or explosion damage.
    float largest = 0;
    for (const int h : hitboxes) {
        const std::string text = field_of(world, h, "damage_multiplier");
        largest = std::max(largest, text.empty() ? 1.0f : float(std::atof(text.c_str())));
    }
    taken[damage_type::projectile] *= largest;
    taken[damage_type::explosion] *= largest;
}

// One AnimalAIComponent with the field at "1" is enough, and disabled ones count too.
bool berserk_spares_friends(EntityRuntime& world, int entity) {
    for (const int ai : world.get_components(entity, "AnimalAIComponent", "", true))
        if (field_of(world, ai, "berserk_dont_attack_friends") == "1") return true;
    return false;
}

// The entities whose tree_has_script(entity, "script_shot") holds: those with an enabled LuaComponent whose
// script_shot is not empty, and their alive parents; found once a tick rather than per slot.
std::set<int> script_shooters(EntityRuntime& world) {
    static const std::string kField = "script_shot";
    std::set<int> out;
    std::vector<int> ids;
    for (const int holder : world.entities_with_field_value("LuaComponent", kField, std::nullopt)) {
        const EntityRecord* e = world.find_entity(holder);
        if (!e || !e->alive) continue;
        // Having the field is not enough: the holder counts only if one of its enabled
        // LuaComponents has a non-empty script_shot.
        world.get_components(ids, holder, "LuaComponent", "", false);
        const bool has = std::any_of(ids.begin(), ids.end(), [&world](int id) {
            const ComponentRecord* lua = world.find_component(id);
            if (!lua) return false;
            const auto it = lua->fields.find(kField);
            return it != lua->fields.end() && !it->second.empty();
        });
        if (!has) continue;
        out.insert(holder);
        // Only the direct parent is added, not the ancestors above it.
        if (e->parent != 0 && world.is_alive(e->parent)) out.insert(e->parent);
    }
    return out;
}

int32_t effect_bits(GameEffectsContext& c, int slot, int entity, const EffectTotals& t, const std::set<int>& listeners,
                    const std::set<int>& shooters) {
    EntityRuntime& world = c.slots.world;
    int32_t bits = 0;
    const auto set = [&bits](bool on, int32_t b) {
        if (on) bits |= b;
    };
    set(t.movement_disabled, bit::movement_disabled);
    set(t.charmed, bit::charmed);
    set(t.berserk, bit::berserk);
    set(t.berserk && entity != 0 && berserk_spares_friends(world, entity), bit::berserk_spares_friends);
    set(t.saving_grace, bit::saving_grace);
    set(t.knockback, bit::knockback);
    set(t.knockback_immunity, bit::knockback_immunity);
    set(t.confusion, bit::confusion);
    // Entity 0 means the slot has no entity, so there are no scripts, tags or listeners to look up
    // and these bits stay clear. The bits set after this block need no entity.
    if (entity != 0) {
        set(shooters.count(entity) != 0, bit::shoots_scripts);
        if (const EntityRecord* e = world.find_entity(entity); e && !e->tags.empty()) {
            set(e->tags.count("mortal") != 0, bit::mortal);
            set(e->tags.count("prey") != 0, bit::prey);
            set(e->tags.count("homing_target") != 0, bit::homing_target);
            set(e->tags.count("player_unit") != 0, bit::player_unit);
        }
        set(listeners.count(entity) != 0, bit::host_hp);
    }
    set(t.invisible, bit::invisible);
    set(t.faster_levitation, bit::faster_levitation);
    set(slot == 0 && c.player_polymorphed, bit::polymorphed_player);
    set(t.respawn_pending, bit::respawn);
    return bits;
}

// Writes what differs from the slot's state, one upload per changed group.
void write_slot_effects(GameEffectsContext& c, int slot, const EffectTotals& t, int32_t bits) {
    GpuSlots& s = c.slots;
    SlotEffectState& st = c.states.slots[size_t(slot)];
    EntityState& e = s.ents[size_t(slot)];
    const bool taken_changed = t.taken != st.taken;
    // Exact float comparison is enough here: the totals start from neutral values on every run, so
    // the same factors in the same order give the same result. The charm flag needs no test of its
    // own, because it is part of the bits.
    if (bits == st.bits && !taken_changed && t.dealt == st.dealt && t.speed == st.speed &&
        t.critical_bonus == st.critical_bonus)
        return;
    // The whole lane is replaced, so a flag set in ex8.x by other code lasts only until the next
    // change of these bits.
    if (bits != st.bits) {
        e.ex8.x = bits;
        upload_host_ent(s, slot, ent_offset::ex8 + ent_offset::lx, 4);
    }
    // Runs only when a charm starts or ends. The start saves the creature's own herd before
    // overwriting it, and the end puts it back. A caster herd id of -1 gives a charm_herd of 0,
    // which falls back to the herd in the player's slot. Slot 0 itself keeps its herd.
    if (t.charmed != st.charmed) {
        if (t.charmed) st.saved_herd = e.ex8.y;
        const int32_t herd = t.charm_herd >= 1 ? t.charm_herd : s.ents[0].ex8.y;
        if (slot > 0) {
            e.ex8.y = t.charmed ? herd : st.saved_herd;
            upload_host_ent(s, slot, ent_offset::ex8 + ent_offset::ly, 4);
        }
        st.charmed = t.charmed;
    }
    if (taken_changed) {
        using namespace damage_type;
        // The lanes do not follow the index order: ex9 holds projectile, explosion, fire and
        // melee, and the other eleven types run through ex12, ex13 and ex14.
        e.ex9 = {t.taken[projectile], t.taken[explosion], t.taken[fire], t.taken[melee]};
        e.ex12 = {t.taken[electricity], t.taken[5], t.taken[6], t.taken[ice]};
        e.ex13 = {t.taken[8], t.taken[9], t.taken[10], t.taken[11]};
        e.ex14.x = t.taken[12];
        e.ex14.y = t.taken[13];
        e.ex14.z = t.taken[14];
        upload_host_ent(s, slot, ent_offset::ex9, 16);
        // 44 bytes are the four floats of ex12, the four of ex13 and the first three of ex14,
        // which relies on the three vectors lying one after another. ex14.w is neither written nor
        // uploaded.
        upload_host_ent(s, slot, ent_offset::ex12, 44);
    }
    if (t.critical_bonus != st.critical_bonus) {
        e.ex7.z = t.critical_bonus;
        upload_host_ent(s, slot, ent_offset::ex7 + ent_offset::lz, 4);
    }
    if (t.dealt != st.dealt) {
        // A neutral multiplier of exactly 1 is stored as 0, so a reader of this lane must not
        // multiply by it blindly.
        e.ex7.y = t.dealt == 1 ? 0.0f : t.dealt;
        upload_host_ent(s, slot, ent_offset::ex7 + ent_offset::ly, 4);
    }
    // The speeds are always computed from the saved base, so multipliers do not pile up over time:
    // a base of 40 becomes 60 at 1.5 and then 30 at 0.75, not 45. A return to 1 restores the base
    // exactly.
    if (t.speed != st.speed) {
        if (!st.base_saved) {
            st.base_x = e.mv.x;
            st.base_y = e.mv.y;
            st.base_saved = true;
        }
        e.mv.x = st.base_x * t.speed;
        e.mv.y = st.base_y * t.speed;
        upload_host_ent(s, slot, ent_offset::mv, 8);
    }
    st.bits = bits;
    st.taken = t.taken;
    st.dealt = t.dealt;
    st.speed = t.speed;
    st.critical_bonus = t.critical_bonus;
    if (c.script_log)
        std::printf("frame %d: game effects of slot %d: bits %d taken %.2f %.2f %.2f %.2f dealt %.1f speed %.2f%c",
                    s.frame, slot, bits, double(t.taken[damage_type::melee]), double(t.taken[damage_type::projectile]),
                    double(t.taken[damage_type::explosion]), double(t.taken[damage_type::electricity]), double(t.dealt),
                    double(t.speed), '\n');
}

}  // namespace

// Call it after new speeds are in the record. Forgetting the base while mv still holds multiplied
// speeds would make those the new base, and a factor of 1.5 would end up as 2.25. A slot number
// outside the table is ignored.
void reset_slot_speed(SlotEffectStates& states, int slot) {
    if (!is_ent_slot(slot)) return;
    SlotEffectState& st = states.slots[size_t(slot)];
    st.base_saved = false;
    st.speed = 1;
}

void add_to_totals(GameEffectsContext& c, const ActiveGameEffect& row, EffectTotals& t) {
    // The row's own flag wins over its name: such a row stops movement and contributes nothing
    // else.
    if (row.disable_movement) {
        t.movement_disabled = true;
        return;
    }
    const auto& table = rule_table();
    const auto found = table.find(row.effect);
    if (found == table.end()) return;
    EntityRuntime& world = c.slots.world;
    switch (found->second.rule) {
    case Rule::disable_movement: t.movement_disabled = true; break;
    case Rule::charm:
        t.charmed = true;
        // With several charms on one entity, the last row decides the herd.
        t.charm_herd = row.caster_herd_id + 1;
        break;
    // The protections set 0 and the other rules only multiply, so the order of the rows does not
    // matter: fire protection followed by WEAKNESS is still 0 * 10 = 0.
    case Rule::protection_all: t.taken.fill(0); break;
    case Rule::protection_fire: t.taken[damage_type::fire] = 0; break;
    case Rule::protection_projectile: t.taken[damage_type::projectile] = 0; break;
    case Rule::protection_electricity: t.taken[damage_type::electricity] = 0; break;
    case Rule::protection_freeze: t.taken[damage_type::ice] = 0; break;
    case Rule::saving_grace: t.saving_grace = true; break;
    case Rule::respawn:
        // A missing or empty counter parses as 0 and so also counts as a respawn still pending.
        if (std::atof(field_of(world, row.component, "mCounter").c_str()) == 0) t.respawn_pending = true;
        break;
    case Rule::knockback: t.knockback = true; break;
    case Rule::knockback_immunity: t.knockback_immunity = true; break;
    case Rule::confusion: t.confusion = true; break;
    case Rule::stainless_armour: t.stainless_armour = true; break;
    case Rule::weakness: scale_taken(t.taken, 10); break;
    case Rule::teleportitis: scale_taken(t.taken, 0.8f); break;
    case Rule::slimy: {
        if (!world.game_effects_of(row.entity, "NO_SLIME_SLOWDOWN").empty()) break;
        // k runs from 0 at the active stain amount to 1 at 0.85 above it, so the speed factor
        // falls from 0.85 to 0.6; halfway, at 0.425 above, it is 0.725. Without a StatusEffects
        // object k is 0 and the factor stays at 0.85.
        const float k =
            c.statuses
                ? std::clamp((c.statuses->stain_amount(row.entity, "SLIMY") - kActiveStainAmount) / 0.85f, 0.0f, 1.0f)
                : 0.0f;
        t.speed *= 0.85f - 0.25f * k;
        break;
    }
    case Rule::protection_explosion: t.taken[damage_type::explosion] = 0; break;
    case Rule::protection_melee: t.taken[damage_type::melee] = 0; break;
    case Rule::damage_multiplier:
        // DAMAGE_MULTIPLIER and BERSERK share a limit of two boosts, and later ones leave the
        // dealt damage alone.
        if (t.boost_count < 2) {
            t.dealt *= 5;
            ++t.boost_count;
        }
        break;
    case Rule::berserk:
        if (t.boost_count < 2) {
            // A berserk that comes second is worth less, so the row order matters:
            // DAMAGE_MULTIPLIER then BERSERK gives 5 * 1.5 = 7.5, the reverse 2 * 5 = 10. The
            // berserk flag is set even when the limit is reached.
            t.dealt *= t.boost_count == 1 ? 1.5f : 2.0f;
            ++t.boost_count;
        }
        t.berserk = true;
        break;
    // Only counted here, because whether it applies depends on the slot's hit points, which
    // run_game_effects checks later.
    case Rule::low_hp_boost: ++t.low_hp_boosts; break;
    case Rule::critical_boost: t.critical_bonus += 10; break;
    case Rule::invisibility:
        if (field_of(world, row.component, "mIsActive") == "1") t.invisible = true;
        break;
    case Rule::faster_levitation: t.faster_levitation = true; break;
    case Rule::internal_fire:
        if (row.entity == world.player) t.speed *= 1.25f;
        break;
    case Rule::speed: t.speed *= found->second.speed; break;
    case Rule::frozen_speed_up:
        t.speed *= 2;
        // This acts at once instead of adding to the totals, so passing the same row through a
        // second time would hasten the gun twice.
        if (row.entity == world.player && c.hasten_gun) c.hasten_gun();
        break;
    }
}

void run_game_effects(GameEffectsContext& c) {
    GpuSlots& s = c.slots;
    EntityRuntime& world = s.world;
    std::unordered_map<int, EffectTotals> totals;
    for (const ActiveGameEffect& row : world.collect_game_effects()) add_to_totals(c, row, totals[row.entity]);
    const std::set<int> listeners = world.damage_about_to_be_received_listeners();
    const std::set<int> shooters = script_shooters(world);

    // The clamp keeps the index within the per-slot states, which hold kEntitySlots entries.
    const uint32_t count = std::min<uint32_t>(s.live_slots, kEntitySlots);
    for (uint32_t slot = 0; slot < count; ++slot) {
        const EntityState& e = s.ents[slot];
        if (!is_creature(e)) continue;
        const int entity = slot == 0 ? world.player : s.slot_entities[slot];
        // A copy, so the per-slot factors below do not leak into the shared totals. An entity
        // without effects keeps the neutral defaults, which still have to be written when an
        // effect has just ended.
        EffectTotals t;
        if (entity != 0)
            if (const auto it = totals.find(entity); it != totals.end()) t = it->second;
        if (t.low_hp_boosts > 0) {
            // The maximum is stored in thousandths, and the player's comes from another lane. The
            // boost applies at a quarter of the maximum or at 1 hit point, whichever is higher:
            // 8000 gives a maximum of 8 and a threshold of 2. Each effect triples the damage, up
            // to three of them, so at most 27 times.
            const float max_hp = float((slot > 0 ? e.x.w : s.ents[0].aux.x) / 1000.0);
            if (std::max(1.0f, 0.25f * max_hp) >= e.hp.x)
                for (int i = 0; i < std::min(t.low_hp_boosts, 3); ++i) t.dealt *= 3;
        }
        if (entity != 0) apply_entity_multipliers(world, entity, t.taken);
        if (c.tag_log && s.frame == kTagLogFrame && entity != 0)
            std::printf("tags of entity %d (%s): %s%c", entity, world.get_filename(entity).c_str(),
                        world.get_tags(entity).c_str(), '\n');
        SlotEffectState& st = c.states.slots[slot];
        // A slot taken by another entity starts from a neutral state, so the former entity's herd
        // and base speeds are not restored onto the new one.
        if (st.entity != entity) st = SlotEffectState{.entity = entity};
        // Has to come before the write, since the halving is part of the compared multipliers. It
        // holds only while the entity has no active status at all.
        if (t.stainless_armour && c.statuses && c.statuses->active_statuses(entity).empty()) scale_taken(t.taken, 0.5f);
        write_slot_effects(c, int(slot), t, effect_bits(c, int(slot), entity, t, listeners, shooters));
    }
}

}  // namespace kr

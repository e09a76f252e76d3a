/*
 * Changes hit points from the active game effects and then adjusts the remaining fire time of
 * burning creatures. run_hp_effects passes each effect row to apply_hp_effect, which reads the hit
 * points afresh, so several effects on one entity build on each other within a tick. The second
 * pass goes by GPU slot instead of by effect, weighs the stains through burn_change, and is
 * skipped without status definitions.
 */
#include "behaviours/hp_effects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "behaviours/entity_hp.h"
#include "behaviours/status_effects.h"
#include "entities/entity_runtime.h"

namespace kr {

namespace {

constexpr float kRegenerationPerTick = 1.0f / 10.0f / 60.0f;  // of max: a full bar in 600 ticks
// Doses are shares of the maximum. Before multipliers, with a maximum of 4, a normal dose is at
// most 0.08 every 90 ticks, and an allergic one is 0.6 every 45.
constexpr int kDosePeriod = 90, kAllergicDosePeriod = 45;
constexpr float kDoseFloor = 0.05f, kDose = 0.02f, kAllergicDose = 0.15f;

bool has_effect(EntityRuntime& world, int entity, const char* effect) {
    return !world.game_effects_of(entity, effect).empty();
}

// The value of the entity's first DamageModelComponent field, disabled ones included; 1 when absent or empty.
float damage_multiplier(EntityRuntime& world, int entity, const std::string& field) {
    const std::vector<int> models = world.get_components(entity, "DamageModelComponent", "", true);
    if (models.empty()) return 1;
    const std::string text = world.component_text_or(models.front(), field, "");
    return text.empty() ? 1.0f : float(std::atof(text.c_str()));
}

void apply_hp_effect(GpuSlots& s, const PlayerLife& life, const ActiveGameEffect& row) {
    const bool regeneration = row.effect == "REGENERATION", no_heal = row.effect == "NO_HEAL";
    const bool poison = row.effect == "POISON", radioactive = row.effect == "RADIOACTIVE";
    if (!regeneration && !no_heal && !poison && !radioactive) return;
    const EntityHp now = entity_hp(s, life, row.entity);
    if (!now.ok) return;
    const float hp = now.hp, max = now.max;
    if (regeneration) {
        // The clamp keeps the last step from passing the maximum.
        if (max > hp) set_entity_hp(s, row.entity, std::min(hp + max * kRegenerationPerTick, max));
        return;
    }
    if (no_heal) {
        ComponentRecord* effect = s.world.find_component(row.component);
        if (!effect) return;
        // The cap lives as text in the effect component and can only fall. With cap 3, healing to
        // 3.5 is set back to 3, while damage down to 2 makes 2 the new cap.
        std::string& text = effect->fields["no_heal_cap"];
        const float cap = std::min(text.empty() ? hp : float(std::atof(text.c_str())), hp);
        char number[64];
        std::snprintf(number, sizeof number, "%f", double(cap));
        text = number;
        if (cap > 0 && cap < hp) set_entity_hp(s, row.entity, cap);
        return;
    }
    const bool allergic = radioactive && has_effect(s.world, row.entity, "ALLERGY_RADIOACTIVE");
    const int period = allergic ? kAllergicDosePeriod : kDosePeriod;
    // Adding the entity id spreads the doses over different frames: with period 90, entity 7 is
    // dosed on frame 83.
    if ((row.entity + s.frame) % period != 0) return;
    // The allergic floor lies below zero, so those doses can kill. A normal dose shrinks near its
    // floor: at 6 of 100 hit points it is 1, not 2, before the multiplier.
    const float floor = allergic ? -1.0f : kDoseFloor * max;
    float amount = allergic ? kAllergicDose * max : std::min(std::max(0.0f, hp - floor), kDose * max);
    amount *= damage_multiplier(s.world, row.entity,
                                radioactive ? "damage_multipliers.radioactive" : "damage_multipliers.poison");
    if (hp > floor && amount > 0) set_entity_hp(s, row.entity, hp - amount);
}

// -1 for a fire-protecting stain, +1 for oil: how much faster or slower the slot's fire runs out.
int burn_change(StatusEffects& statuses, int entity) {
    int delta = 0;
    for (const StatusEffectDef& def : statuses.defs)
        if (def.protects_from_fire && statuses.stain_amount(entity, def.id) >= kActiveStainAmount) {
            // One protecting stain is enough, and further ones add nothing. Together with oil the
            // sum is 0 and the fire is left alone.
            delta = -1;
            break;
        }
    if (statuses.stain_amount(entity, "OILED") >= kActiveStainAmount) delta += 1;
    return delta;
}

}  // namespace

void run_hp_effects(GpuSlots& s, const PlayerLife& life, StatusEffects* statuses) {
    for (const ActiveGameEffect& row : s.world.collect_game_effects()) apply_hp_effect(s, life, row);
    if (!statuses || statuses->defs.empty()) return;
    const uint32_t count = std::min<uint32_t>(s.live_slots, kEntitySlots);
    for (uint32_t slot = 0; slot < count; ++slot) {
        EntityState& e = s.ents[slot];
        // Fires with 1 tick or less left are not touched, so oil cannot keep them going.
        if (!is_creature(e) || !(e.ex4.w > 1)) continue;
        // The player's id comes from the world, not from slot_entities; 0 means the slot has no
        // entity.
        const int entity = slot == 0 ? s.world.player : s.slot_entities[slot];
        if (entity == 0) continue;
        const int delta = burn_change(*statuses, entity);
        if (delta == 0) continue;
        e.ex4.w = std::max(0.0f, e.ex4.w + float(delta));
        upload_host_ent(s, int(slot), ent_offset::ex4 + ent_offset::lw, 4);
    }
}

}  // namespace kr

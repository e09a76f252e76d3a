#pragma once
// One row of the effects over time as each effect's file sees it, and the
// effects' steps (effects_over_time_<effect>.cpp).
#include "behaviours/effects_over_time.h"
#include "entities/active_game_effect.h"
#include "entities/entity_records.h"

namespace kr {

struct EffectOverTimeRow {
    const ActiveGameEffect& effect;
    ComponentRecord& component;  // the GameEffectComponent, its fields read and written in place
    int effect_entity = 0;       // the entity that owns the component
    int slot = -1;               // the affected entity's GPU slot: 0 for the player, -1 none
    bool player = false;         // the affected entity is the player
};

// The record of the row's slot; only for a row with a slot.
inline EntityState& row_record(EffectsOverTimeContext& c, const EffectOverTimeRow& row) {
    return c.slots.ents[size_t(row.slot)];
}

void tick_invisibility(EffectsOverTimeContext& c, const EffectOverTimeRow& row);
void regenerate_mana(EffectsOverTimeContext& c, const EffectOverTimeRow& row);
void tick_farts(EffectsOverTimeContext& c, const EffectOverTimeRow& row, bool rainbow);
void tick_food_poisoning(EffectsOverTimeContext& c, const EffectOverTimeRow& row);
void tick_internal_fire(EffectsOverTimeContext& c, const EffectOverTimeRow& row);
// The row's blindness 0 to 1: its frames left over 300, only on the player.
float row_blindness(const EffectOverTimeRow& row);

}  // namespace kr

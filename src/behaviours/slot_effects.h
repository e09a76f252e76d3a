#pragma once
// The game effects of the entities summed per entity each tick and turned into
// the effect lanes of their creature records: the effect bits, the herd of a
// charmed creature, the fifteen damage-taken multipliers, the dealt multiplier,
// the critical bonus and the walking speeds. Each slot remembers what it last
// wrote, so only a change is uploaded, group by group.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "entities/active_game_effect.h"
#include "entities/gpu_slots.h"

namespace kr {

class StatusEffects;

inline constexpr int kDamageTypeCount = 15;
// Indices of the taken multipliers: melee, projectile, explosion, electricity, fire, drill, slice, ice, healing,
// physics_hit, radioactive, poison, overeating, curse, holy.
namespace damage_type {
inline constexpr int melee = 0, projectile = 1, explosion = 2, electricity = 3, fire = 4, ice = 7;
}

using DamageTaken = std::array<float, kDamageTypeCount>;
inline constexpr DamageTaken kTakenOnce{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The sum of one entity's active game effects this tick.
struct EffectTotals {
    int charm_herd = 0;  // the caster's herd value (herd id + 1) of a CHARM
    bool respawn_pending = false, movement_disabled = false, charmed = false, berserk = false, invisible = false,
         faster_levitation = false, saving_grace = false, stainless_armour = false, knockback = false,
         knockback_immunity = false, confusion = false;
    DamageTaken taken = kTakenOnce;
    float dealt = 1;
    float speed = 1;
    float critical_bonus = 0;  // percent
    int boost_count = 0;       // DAMAGE_MULTIPLIER and BERSERK boosts applied
    int low_hp_boosts = 0;     // LOW_HP_DAMAGE_BOOST effects
};

// What a slot last wrote, kept across ticks; reset when another entity takes the slot.
struct SlotEffectState {
    int entity = 0;
    int32_t bits = 0;
    DamageTaken taken = kTakenOnce;
    float dealt = 1;
    float speed = 1;
    float critical_bonus = 0;
    int32_t saved_herd = 0;  // ex8.y before a charm
    bool charmed = false;
    float base_x = 0, base_y = 0;  // mv.x, mv.y before the speed multiplier
    bool base_saved = false;
};

struct SlotEffectStates {
    std::vector<SlotEffectState> slots = std::vector<SlotEffectState>(kEntitySlots);
};

// The slot's walking speeds were written anew: the next speed change takes them as its base again.
void reset_slot_speed(SlotEffectStates& states, int slot);

struct GameEffectsContext {
    GpuSlots& slots;
    SlotEffectStates& states;
    StatusEffects* statuses = nullptr;  // null: no stain slows and no stainless armour halves
    bool player_polymorphed = false;    // bit 15 of slot 0
    // FROZEN_SPEED_UP on the player brings the gun's next fire and reload one frame nearer. Empty: no gun.
    std::function<void()> hasten_gun = {};
    bool tag_log = false;     // KR_TAGLOG: every creature's tags at frame 30
    bool script_log = false;  // KR_SCRIPTLOG: a line per slot whose lanes change
};

// Adds one effect row to its entity's totals by the first rule that matches.
void add_to_totals(GameEffectsContext& c, const ActiveGameEffect& row, EffectTotals& t);

// The whole step over every creature slot (kinds 1 to 3).
void run_game_effects(GameEffectsContext& c);

}  // namespace kr

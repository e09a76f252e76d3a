// A creature's melee strike: started within reach of its prey and in clear
// line, timed to the action frame of its "attack" animation, and landing only
// when the prey is still in reach then.
#include <cstdio>

#include "behaviours/creature_ai_helpers.h"
#include "behaviours/creature_ai_state.h"
#include "behaviours/creature_attack_parts.h"
#include "behaviours/slot_damage.h"
#include "lua/random_unit.h"

namespace kr {

namespace {

// Wider than the states that allow a dash: a wandering creature may strike but not dash.
bool strikes_in(int state) {
    return state == ai_state::hunting || state == ai_state::wander || state == ai_state::fleeing ||
           state == ai_state::helping;
}

// Asked both when the strike starts and when it lands, so that the two agree on what reach means.
bool in_reach(const CreatureAiContext& c, const CreatureTurn& t) {
    return melee_target_distance(c, t) <= float(field_number_or(t.ai, "attack_melee_max_distance", 20));
}

}  // namespace

void start_melee(CreatureAiContext& c, CreatureTurn& t, const AttackTick& a) {
    CreatureAiState& s = t.s;
    if (!a.decide || s.melee_hit_tick >= 0 || !strikes_in(s.state)) return;
    if (field_number_or(t.ai, "attack_melee_enabled", 1) == 0) return;
    // No strike starts while the contact window of a dash is open.
    if (c.tick < s.next_melee || c.tick < s.dash_until) return;
    if (!in_reach(c, t) || !clear_strike_line(c, t)) return;
    const float lo = float(field_number_or(t.ai, "attack_melee_damage_min", 0.4));
    const float hi = float(field_number_or(t.ai, "attack_melee_damage_max", 0.6));
    // Drawn at the start and kept in the state until land_melee applies it.
    s.melee_damage = lo + (hi - lo) * float(random_unit(c.rng));
    const AnimationTiming timing = animation_timing(c, t.entity, "attack");
    // With the default action frame 2 and a wait of 5 ticks per frame the blow lands 10 ticks
    // later. Until then run_creature_attacks holds the creature in place and run_dash starts
    // nothing.
    s.melee_hit_tick = c.tick + int(field_number_or(t.ai, "attack_melee_action_frame", 2)) * timing.wait;
    s.state_change_tick = c.tick;
    // Six frames of 5 ticks plus the default pause of 10 make the next strike possible after 40
    // ticks.
    s.next_melee =
        c.tick + timing.frames * timing.wait + int(field_number_or(t.ai, "attack_melee_frames_between", 10));
    play_attack_animation(c, t, "attack");
    face_prey(c, t);
    count_attack(c, t);
}

void land_melee(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    if (s.melee_hit_tick < 0 || c.tick < s.melee_hit_tick) return;
    // Cleared before the tests below, so a strike that misses is over as well and the creature can
    // move again.
    s.melee_hit_tick = -1;
    const int prey = s.prey_slot;
    // The prey may have been dropped since the strike began, so the slot is checked before prey_of
    // indexes with it.
    if (prey < 0 || uint32_t(prey) >= std::min<uint32_t>(c.slots.live_slots, kEntitySlots)) return;
    if ((prey_of(c, t).st.w & ent_flag::freed) || !in_reach(c, t)) return;
    hurt_prey(c, t, s.melee_damage * damage_multiplier_of(prey_of(c, t), "DAMAGE_MELEE"), true);
    if (c.log)
        std::printf("frame %d: ai %d melee hits slot %d for %.2f%c", c.tick, t.entity, prey, double(s.melee_damage),
                    '\n');
    // Hit and run: only a strike that landed gets this far, and a creature already fleeing keeps
    // its present time.
    if (field_number_or(t.ai, "hide_from_prey", 0) != 0 && s.state != ai_state::fleeing)
        set_ai_state(s, ai_state::fleeing, int(field_number_or(t.ai, "hide_from_prey_time", 300)), c.tick);
}

}  // namespace kr

#pragma once
// The three kinds of creature attack, each a start and what follows it, called
// in this order by the attack stage; and what they share: the prey's record,
// turning to it, hurting it and counting an attack.
#include "behaviours/creature_ai_step.h"
#include "behaviours/creature_turn.h"
#include "entities/entity_state.h"

namespace kr {

// What the attack stage knows before the starts are tried.
struct AttackTick {
    bool decide = false;    // starts may be tried this tick
    bool has_prey = false;  // a live, unfreed prey slot
};

EntityState& prey_of(CreatureAiContext& c, const CreatureTurn& t);
float prey_distance(CreatureAiContext& c, const CreatureTurn& t);
// Faces the prey: st.y 1 when it is at or right of the creature, else -1, uploaded when it changes.
void face_prey(CreatureAiContext& c, CreatureTurn& t);
// The prey's pending damage and damage types of a melee-kind hit, with its blood; the attacker's word too
// when stamped.
void hurt_prey(CreatureAiContext& c, CreatureTurn& t, float damage, bool stamp_attacker);
// One more attack started, in x.z.
void count_attack(CreatureAiContext& c, CreatureTurn& t);
// The strict grid line from the eye to the prey at the chosen aim height.
bool clear_strike_line(const CreatureAiContext& c, const CreatureTurn& t);

void start_melee(CreatureAiContext& c, CreatureTurn& t, const AttackTick& a);
void land_melee(CreatureAiContext& c, CreatureTurn& t);

void choose_ranged(CreatureAiContext& c, CreatureTurn& t, const AttackTick& a);
// Aims a pending ranged attack, draws its laser sight and fires it when its tick has come.
void aim_and_fire_ranged(CreatureAiContext& c, CreatureTurn& t);

// The flying charge of a flyer, the ballistic leap of a walker, their contact damage and a leap's landing.
void run_dash(CreatureAiContext& c, CreatureTurn& t, const AttackTick& a);

}  // namespace kr

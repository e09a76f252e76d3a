#pragma once
// The stages of the creature AI's per-creature pass, in the order the pass
// runs them; each changes only the turn's creature (its state, its record's
// lanes, its components) and what the context hands it.
namespace kr {

struct CreatureAiContext;
struct CreatureTurn;

// The creature scan every creature_detection_check_every_x_frames ticks: prey, threat, the charm sparkle.
void sense_creatures(CreatureAiContext& c, CreatureTurn& t);
// A player projectile within 128 pixels in clear sight alerts the creature, once.
void notice_player_projectiles(CreatureAiContext& c, CreatureTurn& t);

// The food cells around the body, every 10 ticks.
void count_food(CreatureAiContext& c, CreatureTurn& t);
// A hunting creature near food may start a meal; an eating one bites cells out at its mouth.
void start_meal_and_eat(CreatureAiContext& c, CreatureTurn& t);
// A meal's end: the head comes up, and no meal for 120 ticks.
void finish_meal(CreatureAiContext& c, CreatureTurn& t);

// Melee, ranged and dash attacks on the prey, after the path steering, which they may override; the kernels'
// own attacks stay off while the host steers the creature.
void run_creature_attacks(CreatureAiContext& c, CreatureTurn& t);

}  // namespace kr

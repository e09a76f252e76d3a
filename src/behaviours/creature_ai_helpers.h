#pragma once
// The creature AI's small helpers on one creature's turn: the flee request,
// the jump preparation, the aim height at a target and the melee distance.
#include <random>
#include <span>

#include "entities/entity_state.h"
#include "gpu/entity_table.h"

namespace kr {

struct CreatureAiContext;
struct CreatureTurn;

// A slot below the live slot count whose record is not freed.
bool live_creature_slot(const CreatureAiContext& c, int slot);
// A field of the creature's PathFindingComponent as a number; the default when it has none.
double path_finding_number(const CreatureTurn& t, const char* name, double def);

// A target's height to aim at: four draws in five its middle, else its top + 2; the fallback for a target
// slot below 0.
float target_aim_y(std::mt19937& rng, std::span<const EntityState, kEntitySlots> ents, int target_slot,
                   float fallback);
// The aim height the creature chose at its prey this tick.
float chosen_aim_y(const CreatureTurn& t);

// From the creature's melee point (its position shifted by the AnimalAIComponent's attack_melee_offset_x along
// its facing and attack_melee_offset_y) to its prey's position.
float melee_target_distance(const CreatureAiContext& c, const CreatureTurn& t);

// A search that flees from the prey to hide_from_prey_target_distance; nothing without a live prey slot.
void plan_flee_from_target(const CreatureAiContext& c, CreatureTurn& t);

// A jump with the velocity (pixels per second) in 20 ticks, refused within 20 ticks of the last preparation;
// the AnimalAIComponent shows it, and the sprite's "jump_prepare" plays when it has one. False when refused.
bool prepare_jump(CreatureAiContext& c, CreatureTurn& t, float vx, float vy, bool dash);

// The frame count and frame wait (at least 1) of the creature's named animation; 4 frames of 6 ticks when its
// sprite has none.
struct AnimationTiming {
    int frames = 4;  // without the animation: 4 frames of 6 ticks
    int wait = 6;
    bool found = false;
};
AnimationTiming animation_timing(const CreatureAiContext& c, int entity, const char* name);

// Fires the events of the named animation and plays it once on the creature's slot.
void play_attack_animation(CreatureAiContext& c, const CreatureTurn& t, const char* name);

}  // namespace kr

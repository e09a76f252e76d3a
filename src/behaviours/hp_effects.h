#pragma once
// The game effects that change hit points each tick (REGENERATION, NO_HEAL,
// POISON, RADIOACTIVE), and the burning of creatures that oil lengthens and a
// fire-protecting stain shortens.
#include "behaviours/player_life.h"
#include "entities/gpu_slots.h"

namespace kr {

class StatusEffects;

// Every active effect row in the world's order (two rows of one effect both act), then, with a status table,
// the burning slots' fire ticks.
void run_hp_effects(GpuSlots& s, const PlayerLife& life, StatusEffects* statuses);

}  // namespace kr

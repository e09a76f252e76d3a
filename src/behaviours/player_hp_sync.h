#pragma once
// The player's hit points and max hit points as scripts wrote them into its
// DamageModelComponent, pushed to slot 0 and the control block. The hp a script
// set is handed to the damage watch, so it is never reported as damage.
#include "behaviours/damage_events.h"
#include "behaviours/player_life.h"
#include "entities/gpu_slots.h"

namespace kr {

// Nothing without a player or without its DamageModelComponent (disabled ones count). Hp above the max hp are
// held at the max.
void sync_player_hp_from_scripts(GpuSlots& s, PlayerLife& life, DamageEventState& damage, bool log);

}  // namespace kr

#pragma once
// What the second half of the tick's game effects keeps across ticks: the
// material damage of every damageable entity and the player's movement
// emitter switches.
#include "behaviours/material_damage.h"
#include "spells/emitter_passes.h"

namespace kr {

struct GameEffectPassState {
    MaterialDamageStates material_damage;
    MovementEmitterState movement_emitters;
};

}  // namespace kr

#pragma once
// What the tick's game effects keep across ticks: what each creature slot
// last wrote of its effects, the GPU-Lua tasks logged, the material damage
// of every damageable entity and the player's movement emitter switches.
#include "behaviours/material_damage.h"
#include "behaviours/slot_effects.h"
#include "spells/emitter_passes.h"
#include "spells/frame/gpu_lua_completions.h"

namespace kr {

struct GameEffectPassState {
    SlotEffectStates slots;
    GpuLuaCompletions lua_completions;  // with KR_GPU_LUA_LOG: the task frames printed so far
    MaterialDamageStates material_damage;
    MovementEmitterState movement_emitters;
};

}  // namespace kr

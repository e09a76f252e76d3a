#pragma once
// Handing projectile scripts to the GPU Lua program: the queueing hook the
// entity world offers every LuaComponent run to, the replay of the frame's
// neighbour runs on the CPU, and the check that the projectiles a CPU script
// would find are exactly the twinned GPU projectiles.
#include <string>
#include <vector>

#include "gpulua/gpu_lua_state.h"
#include "lua/lval.h"

namespace kr {

struct GpuLuaSource;

// True when the GPU takes the run: a task for the projectile's slot (programs
// 1 and 2) or a neighbour field of the frame (programs 3 to 6), listed in the batch.
bool run_component_script_hook(GpuLuaHandoff& h, int entity, int component, const std::string& file,
                               const std::string& function, const std::vector<LVal>& args);

// Runs the batch's neighbour runs on the CPU, empties the field list and drops those runs from the batch.
void replay_neighbor_batch_on_cpu(GpuLuaHandoff& h);

// Whether the projectiles a CPU script could find by the tag "projectile" are exactly the
// twinned GPU projectiles; without force the answer computed earlier in the frame.
bool projectile_twins_in_sync(GpuLuaHandoff& h, bool force);

// The first watched source that a mod's in-memory override no longer matches (or that
// cannot be read); none when every overridden source still matches.
const GpuLuaSource* changed_gpu_lua_source(GpuLuaHandoff& h);

}  // namespace kr

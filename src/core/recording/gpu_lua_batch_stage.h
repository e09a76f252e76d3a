#pragma once
// The frame's GPU Lua batch, checked in the "far blocks" stage before the
// simulation is recorded: the neighbour domain, the watched sources a mod may
// have replaced (which switch GPU Lua off for the run), and the neighbour
// header and fields sent to LuaTasks.
#include <functional>

#include "gpulua/gpu_lua_state.h"

namespace kr {

struct ProjectileState;

// Gives every projectile that ran a GPU program its CPU twin back and moves the
// projectile types and kinds to their CPU scripts.
void restore_cpu_scripts(ProjectileState& p);

// While GPU Lua is on: replays the neighbour runs when the domain changed; switches GPU Lua off
// (restore_cpu, the cancelled runs on the CPU, the stderr line) at the first changed source;
// otherwise sends the header (count, tick, 0, 0) and the fields.
void run_gpu_lua_batch_stage(GpuLuaHandoff& h, int tick, const std::function<void()>& restore_cpu);

}  // namespace kr

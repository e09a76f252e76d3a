#pragma once
// The GPU Lua hand-off's hook: the entity world offers every LuaComponent run
// to the queueing hook, which hands the runs of the six reviewed projectile
// scripts to the GPU Lua program while it is on.

namespace kr {

class Wak;
struct ProjectileState;
struct EntityWorldState;
struct FrameState;
struct GpuContext;
struct GpuLuaHandoff;
struct GpuLuaProgramSet;

// Fills the hand-off (after the twin hooks) and installs the hook; programs: null while GPU Lua is off.
void attach_gpu_lua_hooks(GpuLuaHandoff& h, GpuLuaProgramSet* programs, ProjectileState& p, EntityWorldState& ent,
                          FrameState& frame, GpuContext& g, const Wak& wak);

}  // namespace kr

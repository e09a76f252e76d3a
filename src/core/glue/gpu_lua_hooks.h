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

// GPU Lua comes on once its pipeline is built (g.gpuLua): the projectile
// kinds compiled from now on hand their scripts to it (those compiled before
// keep theirs on the CPU), the hand-off is filled and the hook installed.
void attach_gpu_lua_hooks(GpuLuaHandoff& h, GpuLuaProgramSet& programs, ProjectileState& p, EntityWorldState& ent,
                          FrameState& frame, GpuContext& g, const Wak& wak);

}  // namespace kr

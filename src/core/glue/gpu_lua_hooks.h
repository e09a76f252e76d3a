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

// Fills ProjectileState::gpu_lua_handoff (after the twin hooks) and installs the hook.
void attach_gpu_lua_hooks(ProjectileState& p, EntityWorldState& ent, FrameState& frame, GpuContext& g, const Wak& wak);

}  // namespace kr

#pragma once
// The workers of the projectile passes of the tick, on the states they touch.
#include <set>

#include "spells/component_projectiles.h"

namespace kr {

class EntityRuntime;
class FrameProfiler;
struct EntityWorldState;
struct GpuSlots;
struct ProjectileState;
struct TwinList;

// Every twin follows its live projectile or, once that is gone, runs its effects once more and dies;
// the finished twins leave the list. profiler: for the nested host-components section; may be null.
void sync_projectile_twins(ProjectileState& p, EntityRuntime& world, GpuSlots* slots, FrameProfiler* profiler);

// Alive projectile entities of the deferred set without a GPU slot and not twins are shot from where they
// are, towards where their velocity takes them in a second.
void launch_spawned_projectiles(EntityRuntime& world, TwinList& twins, const std::set<int>& deferred);

// The one-off explosions' world for spawns queued at the frame.
ComponentProjectileWorld component_projectile_world(ProjectileState& p, EntityWorldState& ent, int frame);

// Serves and empties the creature shot queue.
void serve_script_shots(ProjectileState& p, EntityWorldState& ent, int frame);

// Every enabled EnergyShieldComponent recharges and, while active, reflects the projectiles of other
// herds that crossed its edge this frame.
void run_energy_shields(ProjectileState& p, EntityWorldState& ent, int frame);

// Serves and empties the queue of entities whose GPU record must show a sprite added at run time.
void respawn_entity_sprites(EntityWorldState& ent, std::set<int>& queue);

}  // namespace kr

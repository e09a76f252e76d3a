#pragma once
// The workers of the projectile passes of the tick, on the states they touch.
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "spells/component_projectiles.h"

namespace kr {

class EntityRuntime;
struct GpuSlots;
struct ProjectileState;
struct TwinList;

// Every twin follows its live projectile or, once that is gone, runs its effects once more and dies;
// the finished twins leave the list. enter_section: entered with true before the effect components of a
// twin run and with false after (the nested profiler section); may be empty.
void sync_projectile_twins(ProjectileState& p, EntityRuntime& world, GpuSlots* slots,
                           const std::function<void(bool components)>& enter_section);

// Alive projectile entities of the deferred set without a GPU slot and not twins are shot from where they
// are, towards where their velocity takes them in a second.
void launch_spawned_projectiles(EntityRuntime& world, TwinList& twins, const std::set<int>& deferred);

// The one-off explosions' world for spawns queued at the frame; slots: null without GPU entity slots.
ComponentProjectileWorld component_projectile_world(ProjectileState& p, EntityRuntime* world, GpuSlots* slots,
                                                    int frame);

// Serves and empties the creature shot queue. slots and slot_entities: the GPU entity slots in use and
// the entity of each, where a shooter's slot is looked up; gpu_slots: their host records, null for none.
void serve_script_shots(ProjectileState& p, EntityRuntime& world, uint32_t slots, const std::vector<int>& slot_entities,
                        const GpuSlots* gpu_slots, int frame);

// Every enabled EnergyShieldComponent recharges and, while active, reflects the projectiles of other
// herds that crossed its edge this frame.
void run_energy_shields(ProjectileState& p, EntityRuntime& world, const GpuSlots* slots, int frame);

}  // namespace kr

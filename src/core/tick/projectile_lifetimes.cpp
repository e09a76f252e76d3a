// Game effects, projectile lifetimes: script-side projectiles whose lifetime
// ran out explode when asked to and join the tick's deferred kills.
#include "spells/projectile_lifetimes.h"

#include <algorithm>

#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "entities/gpu_slots.h"
#include "spells/frame/projectile_passes.h"
#include "spells/frame/projectile_state.h"

namespace kr {

// Gives expire_projectiles the world, the projectile twins, the entity records, a way to spawn
// projectiles and the list of deferred kills. The pass table runs deferred_kills_pass right after
// this one.
void projectile_lifetimes_pass(TickContext& tick) {
    EntityWorldState& ent = tick.entities;
    ProjectileState* p = tick.projectiles;
    if (!ent.world || !p) return;
    // Built once and captured by reference in the spawn callback below, so it must stay alive
    // until expire_projectiles returns.
    const ComponentProjectileWorld spawn =
        component_projectile_world(*p, ent.world.get(), ent.gpu_slots.get(), tick.frame.clock.tick);
    std::span<const EntityState> ents;
    // Only the live slots are looked at, capped at kEntitySlots: with 70 live slots the span holds
    // the first 70 records. Without GPU slots it stays empty.
    if (ent.gpu_slots) ents = ent.gpu_slots->ents.first(std::min<size_t>(ent.gpu_slots->live_slots, kEntitySlots));
    const ProjectileLifetimeWorld w{*ent.world,
                                    p->twins,
                                    ents,
                                    [&spawn](const std::map<std::string, std::string>& fields, double x, double y,
                                             int shooter) { spawn_component_projectile(spawn, fields, x, y, shooter); },
                                    ent.deferred_kills,
                                    entity_switches().script_log};
    expire_projectiles(w);
}

}  // namespace kr

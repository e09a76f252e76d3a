// After the game effects of the tick: the entities marked for killing die,
// and the explosions that dying entities queued go off.
#include <utility>
#include <vector>

#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "spells/frame/projectile_passes.h"
#include "spells/frame/projectile_state.h"

namespace kr {

void deferred_kills_pass(TickContext& tick) {
    EntityWorldState& ent = tick.entities;
    if (!ent.world) return;
    for (int entity : std::exchange(ent.deferred_kills, {})) ent.world->kill_entity(entity);
    ProjectileState* p = tick.projectiles;
    if (!p) return;
    const ComponentProjectileWorld w =
        component_projectile_world(*p, ent.world.get(), ent.gpu_slots.get(), tick.frame.clock.tick);
    // Explosions of entities that die while these go off wait for the next tick.
    for (const PendingDeathExplosion& boom : std::exchange(p->queues.death_explosions, {}))
        spawn_component_projectile(w, boom.fields, boom.x, boom.y, boom.entity);
}

}  // namespace kr

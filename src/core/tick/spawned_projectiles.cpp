// Projectile entities that scripts spawned this tick are shot as they fly.
#include "core/loop/entity_world_state.h"
#include "core/tick/tick_passes.h"
#include "spells/frame/projectile_passes.h"
#include "spells/frame/projectile_state.h"

namespace kr {

void spawned_projectiles_pass(TickContext& tick) {
    if (!tick.projectiles || !tick.projectiles->kinds || !tick.entities.world) return;
    launch_spawned_projectiles(*tick.entities.world, tick.projectiles->twins,
                               tick.entities.spawn_set_up.deferred_projectiles);
}

}  // namespace kr

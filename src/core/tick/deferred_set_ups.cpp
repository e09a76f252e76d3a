// The set-ups of spawned projectile entities that the spawn hook deferred
// during the tick, run again once the tick's shots are out.
#include "core/loop/entity_world_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"

namespace kr {

void deferred_set_ups_pass(TickContext& tick) {
    EntityWorldState& ent = tick.entities;
    if (ent.world && !ent.spawn_set_up.deferred_projectiles.empty())
        rerun_deferred_set_ups(ent.spawn_set_up, *ent.world);
}

}  // namespace kr

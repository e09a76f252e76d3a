// First of row 11: the ghosts float towards their targets and die without a home.
#include "behaviours/ghost_step.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"

namespace kr {

void ghosts_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    if (!ent.world || !ent.gpu_slots) return;
    GhostContext c{.slots = *ent.gpu_slots,
                   .reads = t.reads,
                   .rng = ent.rng,
                   .deferred_kills = ent.deferred_kills,
                   .tick = t.frame.clock.tick};
    run_ghosts(c);
}

}  // namespace kr

// Second of the tick's status work: the effects that change hit points, and
// oil and fire-protecting stains on the burning creatures.
#include "behaviours/hp_effects.h"
#include "core/loop/entity_world_state.h"
#include "core/tick/tick_passes.h"

namespace kr {

void hp_effects_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    if (!ent.world || !ent.gpu_slots) return;
    run_hp_effects(*ent.gpu_slots, ent.life, ent.statuses.get());
}

}  // namespace kr

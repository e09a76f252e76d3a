// The shots that creatures and scripts asked for this tick become GPU projectiles.
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"
#include "spells/frame/projectile_passes.h"
#include "spells/frame/projectile_state.h"

namespace kr {

void script_shots_pass(TickContext& tick) {
    ProjectileState* p = tick.projectiles;
    EntityWorldState& ent = tick.entities;
    if (!p || !p->kinds || !p->system || !ent.world) return;
    serve_script_shots(*p, *ent.world, ent.slots, ent.slot_entities, ent.gpu_slots.get(), tick.frame.clock.tick);
}

}  // namespace kr

// Twins whose scripts changed their kind get their new GPU type.
#include "core/loop/entity_world_state.h"
#include "spells/frame/projectile_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_switches.h"
#include "spells/twin_retype.h"

namespace kr {

void projectile_retypes_pass(TickContext& tick) {
    ProjectileState* p = tick.projectiles;
    if (!p || !p->kinds || !p->system || !tick.entities.world) return;
    retype_projectile_twins(p->twin_services, *p->kinds, *p->system, entity_switches().script_log);
}

}  // namespace kr

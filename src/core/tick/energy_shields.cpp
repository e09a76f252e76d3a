// Energy shields turn back the GPU projectiles of other herds.
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"
#include "spells/frame/projectile_passes.h"
#include "spells/frame/projectile_state.h"

namespace kr {

void energy_shields_pass(TickContext& tick) {
    if (!tick.projectiles || !tick.projectiles->kinds || !tick.entities.world) return;
    run_energy_shields(*tick.projectiles, *tick.entities.world, tick.entities.gpu_slots.get(), tick.frame.clock.tick);
}

}  // namespace kr

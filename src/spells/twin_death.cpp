// The three death effects of a projectile twin, in their order.
#include "spells/twin_death.h"

#include "spells/projectile_twin.h"

namespace kr {

TwinDeathState& twin_death_state() {
    static TwinDeathState state;
    return state;
}

void twin_death_effects(const TwinDeathWorld& w, const ProjectileTwin& twin, double x, double y) {
    if (!w.world) return;
    spill_material_inventories(w, twin.entity, x, y);
    strike_projectile_lightning(w, twin.entity, x, y);
    teleport_shooter(w, twin.entity, x, y);
}

}  // namespace kr

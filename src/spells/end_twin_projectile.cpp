// Ends a twin's GPU projectile by freeing its slot.
#include "spells/effect_components.h"
#include "spells/projectile_twin.h"
#include "spells/twin_mirror.h"

namespace kr {

void end_twin_gpu_projectile(const EffectContext& ctx, const ProjectileTwin& twin) {
    if (!ctx.twins || !ctx.twins->holds_serial(twin.slot, twin.serial)) return;
    const uint32_t free_serial = 0;
    ctx.twins->write_lane(twin.slot, fproj_lane::serial, &free_serial);
}

}  // namespace kr

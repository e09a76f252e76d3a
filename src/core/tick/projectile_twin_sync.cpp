// The CPU twins kept in step with their GPU projectiles, with the effect
// components they run in a profiler section of their own.
#include "capture/frame_profiler.h"
#include "core/loop/entity_world_state.h"
#include "core/tick/tick_passes.h"
#include "spells/frame/projectile_passes.h"
#include "spells/frame/projectile_state.h"

namespace kr {

void projectile_twin_sync_pass(TickContext& tick) {
    if (!tick.projectiles || !tick.projectiles->kinds || !tick.entities.world) return;
    static ProfiledStage host_components("projectile host components");
    static ProfiledStage twin_sync("projectile twin sync");
    std::function<void(bool)> enter_section;
    if (FrameProfiler* profiler = tick.profiler)
        enter_section = [profiler](bool components) { (components ? host_components : twin_sync).enter(*profiler); };
    sync_projectile_twins(*tick.projectiles, *tick.entities.world, tick.entities.gpu_slots.get(), enter_section);
}

}  // namespace kr

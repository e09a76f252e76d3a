#include "core/loop/gpu_event_step.h"

#include "core/loop/engine_state.h"
#include "core/stages/gpu_events.h"
#include "core/startup/core_switches.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"

namespace kr {

// The rigid bodies, the music state, the audio client and the CPU twin
// operations are not part of the engine yet: their services stay empty.
void run_gpu_event_step(Engine& e) {
    FrameState& f = e.frame;
    const CoreSwitches& sw = core_switches();
    if (sw.gpu_rigid || !f.clock.tick_due || f.clock.no_game_step || !f.sim.cells_read || !e.mapped.fxXevPtr) return;
    GpuEventServices s;
    s.world = e.entities.world.get();
    s.slots = e.entities.gpu_slots.get();
    s.projectiles = e.projectiles.system.get();
    s.kinds = e.projectiles.kinds.get();
    if (e.mapped.fprojReadPtr) s.projectile_slots = {static_cast<FProj*>(e.mapped.fprojReadPtr), kProjectileSlots};
    s.upload = &f.uploads.context;
    s.ctrl = static_cast<float*>(e.mapped.ctrlPtr);
    s.tick = f.clock.tick;
    s.slot_count = e.entities.slots;
    s.gpu_lua = s.kinds && s.kinds->gpu_lua_enabled;
    s.logs = {sw.twin_log, entity_switches().script_log, sw.collision_debug};
    run_gpu_events(e.gpu_events, *static_cast<ProjectileEvents*>(e.mapped.fxXevPtr), s);
}

}  // namespace kr

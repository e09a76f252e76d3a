// What the tick's one-off explosions reach: the entity world, the projectile
// kinds and system, the explosion templates and the host records for the herd.
#include "entities/gpu_slots.h"
#include "spells/frame/projectile_passes.h"
#include "spells/frame/projectile_state.h"

namespace kr {

ComponentProjectileWorld component_projectile_world(ProjectileState& p, EntityRuntime* world, GpuSlots* slots,
                                                    int frame) {
    ComponentProjectileWorld w;
    w.world = world;
    w.kinds = p.kinds.get();
    w.system = p.system.get();
    w.templates = &p.queues.explosion_templates;
    w.frame = frame;
    if (slots) w.ents = slots->ents;
    return w;
}

}  // namespace kr

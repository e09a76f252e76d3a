// What the tick's one-off explosions reach: the entity world, the projectile
// kinds and system, the explosion templates and the host records for the herd.
#include "behaviours/gpu_slots.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/projectile_state.h"
#include "core/tick/projectile_passes.h"

namespace kr {

ComponentProjectileWorld component_projectile_world(ProjectileState& p, EntityWorldState& ent, int frame) {
    ComponentProjectileWorld w;
    w.world = ent.world.get();
    w.kinds = p.kinds.get();
    w.system = p.system.get();
    w.templates = &p.queues.explosion_templates;
    w.frame = frame;
    if (ent.gpu_slots) w.ents = ent.gpu_slots->ents;
    return w;
}

}  // namespace kr

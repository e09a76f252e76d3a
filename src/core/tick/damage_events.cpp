// Right after the cast: the damage the kernels and the host counted last frame
// becomes hit points, blocks, damage numbers and the damage scripts.
#include "behaviours/behaviour_switches.h"
#include "behaviours/damage_events.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "spells/frame/gpu_event_state.h"
#include "spells/frame/projectile_state.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"

namespace kr {

void damage_events_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    if (!ent.world || !ent.gpu_slots) return;
    DamageEventContext c{*ent.gpu_slots, ent.damage_events, ent.script_damage, t.frame.damage_numbers, ent.rng};
    if (t.gpu_events) c.critical_hit_ticks = t.gpu_events->critical_hit_tick;
    c.logs = {entity_switches().script_log, behaviour_switches().damage_log};
    if (ProjectileState* p = t.projectiles; p && p->system)
        c.projectile_file = [p](int type) {
            const ProjectileKind* kind = p->system->types().kind_of_type(type);
            return kind ? kind->file : std::string();
        };
    c.kill_quietly = [&ent](int entity) {
        ent.quiet_kill = entity;
        ent.world->kill_entity(entity);
        ent.quiet_kill = 0;
    };
    run_damage_events(c);
}

}  // namespace kr

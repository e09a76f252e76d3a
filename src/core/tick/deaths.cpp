// After the damage events: props that explode on damage, the creatures and
// props the kernels marked dead, and the explosions the body contacts queued.
#include "behaviours/behaviour_switches.h"
#include "behaviours/deaths.h"
#include "bodies/physics_state.h"
#include "core/loop/core_callbacks.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/startup/run_options.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "lua/lua_host.h"
#include "physics/rigid_body_table.h"
#include "spells/component_projectiles.h"
#include "spells/dig_explosion.h"
#include "spells/frame/gpu_event_state.h"
#include "spells/frame/projectile_passes.h"
#include "spells/frame/projectile_state.h"
#include "spells/particle_requests.h"

namespace kr {

namespace {

// The explosions dug without projectile kinds: their cells, their push on the bodies and their blast.
DigWorld dig_world(TickContext& t) {
    DigWorld w{&t.frame.cell_edits, t.options.automated()};
    // Without a body table both callbacks stay empty, and the explosion is left with its cell
    // edits.
    if (PhysicsState* p = t.physics; p && p->table) {
        // Holds a plain pointer to the table, so the result is meant for use within the tick and
        // not for storing.
        w.radial_impulse = [table = p->table.get()](double x, double y, double radius, double strength) {
            table->radial_impulse(x, y, radius, strength);
        };
        w.body_blast = p->body_blast;
    }
    return w;
}

}  // namespace

// Builds the context for the deaths from what the engine has, then runs them once. The choice of
// explosion service depends on order: the projectile branch comes first, and the later tests look
// at whether it set spawn_component_projectile. With projectile kinds, explosions become component
// projectiles; without them they are dug directly, with damage and splashes from the core
// callbacks if those exist.
void deaths_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    if (!ent.world || !ent.gpu_slots) return;
    DeathContext c{*ent.gpu_slots, ent.attacker, ent.deaths, ent.rng};
    if (t.physics) c.collision_explosions = &t.physics->collision_explosions;
    c.materials = t.materials;
    c.statuses = ent.statuses.get();
    if (ent.lua) c.run_stats = &ent.lua->run_stats;
    // Explosions known from the GPU events are handed over here; without that state the field
    // keeps its default.
    if (t.gpu_events) c.recent_explosions = t.gpu_events->explosions;
    const BehaviourSwitches& sw = behaviour_switches();
    c.logs = {entity_switches().script_log, sw.prop_log, sw.leak_log, t.options.automated()};
    DeathServices& d = c.services;
    d.handle_entity_death = ent.handle_entity_death;
    if (ProjectileState* p = t.projectiles) {
        if (p->kinds)
            d.spawn_component_projectile = [&t, p](const FieldMap& fields, double x, double y, int shooter) {
                // The projectile world is put together at each call, so it uses the pointers and
                // tick that hold at that moment.
                spawn_component_projectile(component_projectile_world(*p, t.entities.world.get(),
                                                                      t.entities.gpu_slots.get(), t.frame.clock.tick),
                                           fields, x, y, shooter);
            };
        // Needs the projectile state but not the kinds, so particles still work when explosions
        // take the dug path.
        d.push_particle = [p](const ParticleLaunch& launch) { push_particle_request(p->fx.requests, launch); };
    }
    // Skipped when component projectiles are available, so the two kinds of explosion service are
    // not both filled in.
    if (t.callbacks && !d.spawn_component_projectile) {
        d.explosion_damage_in_radius = t.callbacks->explosion_damage_in_radius;
        d.splash_material = t.callbacks->splash_material;
    }
    // Does not depend on the callbacks: with neither kinds nor callbacks, an explosion still digs
    // its cells.
    if (!d.spawn_component_projectile)
        d.dig_explosion = [&t](double x, double y, double radius, double durability) {
            // The dig world is built for each explosion, and the tick is captured by reference,
            // which holds because the context ends with this pass.
            dig_explosion(dig_world(t), x, y, radius, durability);
        };
    run_deaths(c);
}

}  // namespace kr

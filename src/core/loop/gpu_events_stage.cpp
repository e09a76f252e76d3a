/*
 * Builds, once per eligible frame, the set of services that the GPU event walk works through, then
 * runs the walk over the mapped event block. The engine's world, slots, projectiles, kinds, audio
 * and music go in as pointers or small service structs. Bodies and twins go in as callbacks, so
 * the walk reaches them without knowing their tables. The services are rebuilt on each run and
 * live on the stack, while the callbacks point into the engine's own state, which has to stay in
 * place until the walk returns.
 */
#include "core/loop/gpu_events_stage.h"

#include "behaviours/slot_damage.h"
#include "core/glue/music_hooks.h"
#include "core/loop/engine_state.h"
#include "core/startup/core_switches.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"
#include "spells/frame/gpu_events.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"
#include "spells/twin_mirror.h"

namespace kr {

namespace {

// The events' pushes on the bodies, through the body table and the physics system.
EventBodyServices event_body_services(PhysicsState& p) {
    EventBodyServices b;
    // Without both the table and the system, the services go back as constructed, with no callback
    // set here.
    if (!p.table || !p.system) return b;
    RigidBodyTable* table = p.table.get();
    phys::PhysSystem* system = p.system.get();
    // Scans the whole table on each call and returns indices in ascending order: if records 1 and
    // 3 of 4 are live and owned by slot 7, the result is {1, 3}.
    b.live_bodies_of_slot = [table](int slot) {
        std::vector<int> bodies;
        for (int i = 0; i < *table->count; ++i)
            if (!table->is_free(i) && table->record(i).owner == slot) bodies.push_back(i);
        return bodies;
    };
    // An invalid state becomes nullopt, so the caller can tell a missing body from one at rest.
    b.body_state = [system](int body) -> std::optional<BodyMotion> {
        const phys::BodyState s = system->body_state(body);
        if (!s.valid) return std::nullopt;
        return BodyMotion{float(s.vx), float(s.vy), float(s.omega)};
    };
    b.set_velocity = [table](int body, float vx, float vy, float angular) {
        table->set_velocity(body, vx, vy, angular);
    };
    b.apply_impulse_at = [table](int body, float x, float y, float ix, float iy) {
        table->apply_impulse_at(body, x, y, ix, iy);
    };
    b.add_explosion = [system](float x, float y, float radius, float f1, float f2) {
        system->add_explosion(x, y, radius, f1, f2);
    };
    b.radial_impulse = [table](float x, float y, float radius, float strength) {
        table->radial_impulse(x, y, radius, strength);
    };
    // Set only when a blast function exists; it is captured by reference, not copied.
    if (p.body_blast)
        b.body_blast = [&blast = p.body_blast](float x, float y, float radius, float durability, float energy,
                                               float stains) { blast(x, y, radius, durability, energy, stains); };
    return b;
}

// The CPU twins' operations over the twin services of the projectile state.
EventTwinServices event_twin_services(ProjectileState& p) {
    EventTwinServices t;
    const TwinServices& ts = p.twin_services;
    // The twin callbacks need a world, so without one none are set.
    if (!ts.world) return t;
    t.spawn_kind_entity = [&ts](const ProjectileKind& kind, float x, float y) {
        return spawn_kind_entity(*ts.world, kind, x, y);
    };
    t.sync_twin_from_gpu = [&ts](int twin, const FProj& projectile) {
        sync_twin_from_gpu(ts, twin, projectile, nullptr);
    };
    t.twin_signature = [&ts](int twin) { return twin_signature(ts.world, twin); };
    // The effects hook is tested at each call, not here, so an unset one makes the call do
    // nothing.
    t.update_effect_components = [&effects = p.twin_effects](ProjectileTwin& twin, const EntityRecord& record) {
        if (effects.update_effect_components) effects.update_effect_components(twin, record);
    };
    return t;
}

}  // namespace

void gpu_events_stage(Engine& e) {
    FrameState& f = e.frame;
    const CoreSwitches& sw = core_switches();
    // The last test also guards the cast of the event block below.
    if (sw.gpu_rigid || !f.clock.tick_due || f.clock.no_game_step || !f.sim.cells_read || !e.mapped.fxXevPtr) return;
    GpuEventServices s;
    s.world = e.entities.world.get();
    s.slots = e.entities.gpu_slots.get();
    if (GpuSlots* slots = s.slots)
        s.give_damageable_slot = [slots](int twin, int link) { give_damageable_gpu_slot(*slots, twin, link); };
    s.projectiles = e.projectiles.system.get();
    s.kinds = e.projectiles.kinds.get();
    s.twins = &e.projectiles.twins;
    if (e.mapped.fprojReadPtr) s.projectile_slots = {static_cast<FProj*>(e.mapped.fprojReadPtr), kProjectileSlots};
    s.upload = &f.uploads.context;
    s.ctrl = static_cast<float*>(e.mapped.ctrlPtr);
    s.tick = f.clock.tick;
    s.slot_count = e.entities.slots;
    // Tests the pointer first, since the kinds may be absent; the flag is then false.
    s.gpu_lua = s.kinds && s.kinds->gpu_lua_enabled;
    s.logs = {sw.twin_log, entity_switches().script_log, sw.collision_debug};
    s.bodies = event_body_services(e.physics);
    s.twin_ops = event_twin_services(e.projectiles);
    s.audio = &e.audio.client;
    s.music = event_music_services(e.audio.music);
    run_gpu_events(e.gpu_events, *static_cast<ProjectileEvents*>(e.mapped.fxXevPtr), s);
}

}  // namespace kr

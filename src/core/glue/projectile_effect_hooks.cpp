/*
 * Binds the spells' projectile effects to the engine: the effect pass over twins, the twins' death
 * effects, the scripts' shots and the cast's script pass. The effect context and the death world
 * are built once and live in their hooks; the tick, the window's cells and the slot count are
 * refreshed at each call before the effects run. Their services refer back to the frame,
 * projectile and entity state, which must outlive the hooks. Changes to entity records and GPU
 * tables leave through the frame's upload context.
 */
#include "core/glue/projectile_effect_hooks.h"

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "behaviours/bleeding.h"
#include "behaviours/entity_slot_uploads.h"
#include "behaviours/player_state.h"
#include "bodies/physics_state.h"
#include "core/glue/area_damage_context.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "entities/gpu_slots.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"
#include "physics/rigid_body_table.h"
#include "spells/effect_components.h"
#include "spells/effect_steps.h"
#include "spells/frame/gpu_event_state.h"
#include "spells/frame/projectile_state.h"
#include "spells/fx_events.h"
#include "spells/lightning.h"
#include "spells/projectile_kinds.h"
#include "spells/shot_scripts.h"
#include "spells/twin_death.h"

namespace kr {

namespace {

using EntWriter = std::function<void(uint32_t slot, uint64_t offset, const void* bytes, uint64_t length)>;

// Both contexts are captured by reference, so one writer serves every later frame but must not
// outlive them.
EntWriter ent_writer(FrameState& frame, GpuContext& g) {
    return [&upload = frame.uploads.context, &g](uint32_t slot, uint64_t offset, const void* bytes, uint64_t length) {
        gpu_write_ent(upload, g, slot, offset, bytes, length);
    };
}

// What changes from call to call in an effect context or a death world: the tick, the read-back window, the slots.
template <class World>
void take_frame(World& w, int tick, const WindowView& window, uint32_t slots) {
    // The view is taken once, so the cells and their origin belong together; two calls could pair
    // new cells with an old origin.
    const CellTestView v = window.now();
    w.frame = tick;
    w.cells = v.cells;
    w.window_x = v.cells_x;
    w.window_y = v.cells_y;
    w.entity_slots = slots;
}

// Built for each spawn rather than kept, so the kinds, the system and the record span are those of
// the moment. Without GPU slots the span stays empty.
ComponentProjectileWorld component_world(ProjectileState& p, EntityWorldState& ent, int frame) {
    ComponentProjectileWorld w{
        ent.world.get(), p.kinds.get(), p.system.get(), {}, &p.queues.explosion_templates, frame};
    if (ent.gpu_slots) w.ents = ent.gpu_slots->ents;
    return w;
}

// spawn_component_projectile at the tick of the call.
ComponentProjectileSpawn component_spawner(ProjectileState& p, EntityWorldState& ent, const int& tick) {
    return [&p, &ent, &tick](const std::map<std::string, std::string>& fields, double x, double y, int shooter) {
        spawn_component_projectile(component_world(p, ent, tick), fields, x, y, shooter);
    };
}

// The bolt canvas of a context or a death world as it is at the call, drawing with the shared fx event writer.
template <class World>
BoltCanvas bolt_canvas(const World& w, FxEventWriter& events) {
    // The cells and the origin come from the context, so take_frame must have run on it earlier in
    // the same call.
    return BoltCanvas{w.cells, w.window_x, w.window_y, w.materials, &events};
}

// material_tag_bit for the cell eaters: every new bit uploads the tag masks into matTables; the first call also
// uploads the bits handed out before the frame loop, which the start-up's whole matTables upload overwrote.
std::function<int(const std::string&)> tag_bit_service(const ProjectileEffectTargets& t) {
    // The position is counted in 32-bit words and turned into bytes here: word 10 is written at
    // byte 40. An empty span makes no write.
    auto write = [&upload = t.frame.uploads.context, &g = t.g](size_t word, std::span<const uint32_t> masks) {
        if (!masks.empty()) gpu_write(upload, g.matTables, word * 4, masks.data(), masks.size_bytes());
    };
    material_tag_bits().attach(t.materials, write);
    // The first-call flag lives inside the closure, so a copy of the function made before its
    // first call uploads the masks once more on its own.
    return [write, n = t.materials ? t.materials->size() : 0, first = true](const std::string& tag) mutable {
        // Sends the masks handed out so far, before the lookup below can add a new bit.
        if (first) write(MatTablesLayout{n}.tag_masks(), material_tag_bits().masks());
        first = false;
        return material_tag_bit(tag);
    };
}

// The effect context lives with the hook; the frame, the read-back window and the slot count are taken per call.
void attach_effect_pass(const ProjectileEffectTargets& t) {
    ProjectileState& p = t.projectiles;
    EntityWorldState& ent = t.entities;
    // The services below take the raw pointer from get(). If they captured the shared pointer, the
    // context would own itself and never be freed; the update hook at the end is what keeps it
    // alive.
    auto ctx = std::make_shared<EffectContext>();
    ctx->world = ent.world.get();
    ctx->explosion_hook = [c = ctx.get()](int entity, int component) {
        fire_explosion_component(*c, entity, component);
    };
    ctx->materials = t.materials;
    ctx->cell_edits = &t.frame.cell_edits;
    ctx->push_fx_event = [&events = p.fx.events](double x, double y, double vx, double vy, float life, float gravity,
                                                 uint32_t colour, bool flag1, bool flag2) {
        push_fx_event(events, x, y, vx, vy, life, gravity, colour, flag1, flag2);
    };
    if (ent.gpu_slots) ctx->ents = ent.gpu_slots->ents;
    ctx->write_ent = ent_writer(t.frame, t.g);
    ctx->twins = &p.twin_services;
    ctx->system = p.system.get();
    ctx->extra_hits = &t.gpu_events.host_queue;
    ctx->int_random = &p.fx.effect_random;
    ctx->material_tag_bit = tag_bit_service(t);
    // Area damage needs the GPU slots, and the bleeding service below needs the bleeding state;
    // each is set only when its source exists at the attach.
    if (ent.gpu_slots)
        ctx->area_damage = std::make_shared<AreaDamageContext>(area_damage_context(*ent.gpu_slots, t.sounds));
    if (ent.bleeding)
        ctx->bleed_for_projectile_damage = [&b = *ent.bleeding](int slot, const EntityState& victim,
                                                                const FProj& projectile, const ProjectileKind& kind,
                                                                float damage) {
            bleed_for_projectile_damage(b, slot, victim, projectile, kind, damage);
        };
    ctx->spawn_component_projectile = component_spawner(p, ent, t.frame.clock.tick);
    // The effects can call this service at any time: whether the physics has a blast function is
    // tested at each call, so it may be set after the attach.
    ctx->body_blast = [&physics = t.physics](double x, double y, double radius, double durability, double energy,
                                             double stain) {
        if (physics.body_blast) physics.body_blast(x, y, radius, durability, energy, stain);
    };
    ctx->trace_lightning_path = [c = ctx.get(), &events = p.fx.events](double sx, double sy, double tx, double ty,
                                                                       double& out_x, double& out_y) {
        return trace_lightning_path(bolt_canvas(*c, events), sx, sy, tx, ty, out_x, out_y);
    };
    ctx->explode_twin_lightning = [c = ctx.get()](int entity, double x, double y) {
        explode_twin_lightning(*c->world, c->spawn_component_projectile, entity, x, y);
    };
    ctx->log = entity_switches().script_log;
    ctx->steps = effect_steps();
    p.twin_effects.update_effect_components = [ctx, &ent, &tick = t.frame.clock.tick,
                                               window = t.window](ProjectileTwin& twin, const EntityRecord& entity) {
        // Must come before the effects run, since the bolt canvas and other services read the
        // tick, cells and slot count from the context.
        take_frame(*ctx, tick, window, ent.slots);
        ctx->slot_entities = ent.slot_entities;
        update_effect_components(*ctx, twin, entity);
    };
}

// Follows the same pattern as the effect pass: the hook owns the death world, and the bolt service
// inside it holds only a raw pointer back.
void attach_twin_death(const ProjectileEffectTargets& t) {
    EntityWorldState& ent = t.entities;
    auto w = std::make_shared<TwinDeathWorld>();
    w->world = ent.world.get();
    w->state = &twin_death_state();
    w->materials = t.materials;
    w->write_fx_state = [&upload = t.frame.uploads.context, &g = t.g](uint64_t offset, const void* bytes,
                                                                      uint64_t length) {
        gpu_write(upload, g.fxState, offset, bytes, length);
    };
    if (ent.gpu_slots) {
        w->ents = ent.gpu_slots->ents;
        // Moves the player by writing the place into the control block, narrowed to float. Without
        // GPU slots there is no control block to reach, so the service is not set.
        w->move_player = [ctrl = ent.gpu_slots->ctrl](double x, double y) {
            ctrl[kCtrlPlayerX] = float(x);
            ctrl[kCtrlPlayerY] = float(y);
        };
    }
    w->write_ent = ent_writer(t.frame, t.g);
    w->trace_lightning_path = [d = w.get(), &events = t.projectiles.fx.events](double sx, double sy, double& x,
                                                                               double& y) {
        // On entry x and y hold the target and on return the path's result. The target is copied
        // first so that writing the result cannot change it while the path is traced.
        const double tx = x, ty = y;
        trace_lightning_path(bolt_canvas(*d, events), sx, sy, tx, ty, x, y);
    };
    w->explode_twin_lightning =
        [&world = *ent.world, spawn = component_spawner(t.projectiles, ent, t.frame.clock.tick)](int entity, double x,
                                                                                                 double y) {
            explode_twin_lightning(world, spawn, entity, x, y);
        };
    w->log = entity_switches().script_log;
    // The place comes in with the call, while the tick, the window's cells and the slot count are
    // taken afresh, so one death world serves every twin.
    t.projectiles.twin_effects.twin_death = [w, &ent, &tick = t.frame.clock.tick,
                                             window = t.window](const ProjectileTwin& twin, double x, double y) {
        take_frame(*w, tick, window, ent.slots);
        twin_death_effects(*w, twin, x, y);
    };
}

// The queues are handed over by address, so script shots land in the live queues of the projectile
// and entity state. The cast's script pass is set on the player state instead of the runtime.
void attach_shot_hooks(const ProjectileEffectTargets& t) {
    ProjectileState& p = t.projectiles;
    EntityWorldState& ent = t.entities;
    ShotHookWorld hook{
        ent.world.get(), p.kinds != nullptr, &p.queues.creature_shot_queue, &ent.spawn_set_up.deferred_projectiles, {}};
    // Undoes a slot's ties in order: its rigid bodies go first, then the slot is freed, then its
    // entity number is set to 0. With the bodies gone first, the slot's next entity does not
    // inherit them. A slot past the end of the entity list has no number to clear.
    if (ent.gpu_slots)
        hook.release_gpu_slot = [&ent, &physics = t.physics](int slot) {
            if (physics.table) physics.table->remove_owner(slot);
            free_entity_gpu_slot(*ent.gpu_slots, slot);
            if (size_t(slot) < ent.slot_entities.size()) ent.slot_entities[size_t(slot)] = 0;
        };
    ent.world->callbacks.shoot_projectile = [hook](int shooter, double x, double y, double target_x, double target_y,
                                                   int entity, bool send_message) {
        shoot_projectile_hook(hook, shooter, x, y, target_x, target_y, entity, send_message);
    };
    t.player.run_shot_scripts = [&p, &world = *ent.world](Shot& shot, float x, float y, float dx, float dy) {
        // Made for each cast, so it sees the kinds and the GPU Lua switch of that moment; without
        // kinds the switch counts as off.
        const ScriptShotWorld scripts{&world, p.kinds.get(), p.kinds && p.kinds->gpu_lua_enabled,
                                      entity_switches().script_log};
        // The shooter is the player's entity at the time of the cast.
        ShotScriptsWorld pass{p.kinds.get(), world.player, {}};
        // Refers to two locals, one of which holds this very closure, so the pass must not be
        // copied or kept beyond the run below.
        pass.script_shot = [&scripts, &pass](const ShotProjectile& entry, const std::string& modifiers, double sx,
                                             double sy, double vx, double vy) {
            return run_script_shot(scripts, pass.shooter, entry, modifiers, sx, sy, vx, vy);
        };
        run_shot_scripts(pass, shot, x, y, dx, dy);
    };
}

}  // namespace

// The three parts dereference the entity world without a test of their own, so this is the check
// they rely on.
void attach_projectile_effect_hooks(const ProjectileEffectTargets& t) {
    if (!t.entities.world) return;
    attach_effect_pass(t);
    attach_twin_death(t);
    attach_shot_hooks(t);
}

// Only queues the explosions; nothing goes off inside the kill callback. The queue and the world
// are held by reference and must outlive the link.
std::function<void(int entity)> death_explosion_link(ProjectileState& p, EntityRuntime& world) {
    return [&queue = p.queues.death_explosions, &world](int entity) { queue_death_explosions(world, queue, entity); };
}

}  // namespace kr

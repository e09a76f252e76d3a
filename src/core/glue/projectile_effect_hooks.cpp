#include "core/glue/projectile_effect_hooks.h"

#include <memory>

#include "behaviours/entity_slot_uploads.h"
#include "behaviours/gpu_slots.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/gpu_event_state.h"
#include "core/loop/physics_state.h"
#include "core/loop/projectile_state.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"
#include "physics/rigid_body_table.h"
#include "spells/effect_components.h"
#include "spells/effect_steps.h"
#include "spells/fx_events.h"
#include "spells/projectile_kinds.h"
#include "spells/shot_scripts.h"
#include "spells/twin_death.h"

namespace kr {

namespace {

using EntWriter = std::function<void(uint32_t slot, uint64_t offset, const void* bytes, uint64_t length)>;

EntWriter ent_writer(FrameState& frame, GpuContext& g) {
    return [&upload = frame.uploads.context, &g](uint32_t slot, uint64_t offset, const void* bytes, uint64_t length) {
        gpu_write_ent(upload, g, slot, offset, bytes, length);
    };
}

// What changes from call to call in an effect context or a death world: the tick, the read-back window, the slots.
template <class World>
void take_frame(World& w, int tick, const WindowView& window, uint32_t slots) {
    const CellTestView v = window.now();
    w.frame = tick;
    w.cells = v.cells;
    w.window_x = v.cells_x;
    w.window_y = v.cells_y;
    w.entity_slots = slots;
}

ComponentProjectileWorld component_world(ProjectileState& p, EntityWorldState& ent, int frame) {
    ComponentProjectileWorld w{
        ent.world.get(), p.kinds.get(), p.system.get(), {}, &p.queues.explosion_templates, frame};
    if (ent.gpu_slots) w.ents = ent.gpu_slots->ents;
    return w;
}

// The effect context lives with the hook; the frame, the read-back window and the slot count are taken per call.
void attach_effect_pass(const ProjectileEffectTargets& t) {
    ProjectileState& p = t.projectiles;
    EntityWorldState& ent = t.entities;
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
    ctx->spawn_component_projectile = [&p, &ent,
                                       &tick = t.frame.clock.tick](const std::map<std::string, std::string>& fields,
                                                                   double x, double y, int shooter) {
        spawn_component_projectile(component_world(p, ent, tick), fields, x, y, shooter);
    };
    ctx->log = entity_switches().script_log;
    ctx->steps = effect_steps();
    p.twin_effects.update_effect_components = [ctx, &ent, &tick = t.frame.clock.tick,
                                               window = t.window](ProjectileTwin& twin, const EntityRecord& entity) {
        take_frame(*ctx, tick, window, ent.slots);
        ctx->slot_entities = ent.slot_entities;
        update_effect_components(*ctx, twin, entity);
    };
}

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
        w->move_player = [ctrl = ent.gpu_slots->ctrl](double x, double y) {
            ctrl[kCtrlPlayerX] = float(x);
            ctrl[kCtrlPlayerY] = float(y);
        };
    }
    w->write_ent = ent_writer(t.frame, t.g);
    w->log = entity_switches().script_log;
    t.projectiles.twin_effects.twin_death = [w, &ent, &tick = t.frame.clock.tick,
                                             window = t.window](const ProjectileTwin& twin, double x, double y) {
        take_frame(*w, tick, window, ent.slots);
        twin_death_effects(*w, twin, x, y);
    };
}

void attach_shot_hooks(const ProjectileEffectTargets& t) {
    ProjectileState& p = t.projectiles;
    EntityWorldState& ent = t.entities;
    ShotHookWorld hook{
        ent.world.get(), p.kinds != nullptr, &p.queues.creature_shot_queue, &ent.spawn_set_up.deferred_projectiles, {}};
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
    ent.run_shot_scripts = [&p, &world = *ent.world](Shot& shot, float x, float y, float dx, float dy) {
        const ScriptShotWorld scripts{&world, p.kinds.get(), p.kinds && p.kinds->gpu_lua_enabled,
                                      entity_switches().script_log};
        ShotScriptsWorld pass{p.kinds.get(), world.player, {}};
        pass.script_shot = [&scripts, &pass](const ShotProjectile& entry, const std::string& modifiers, double sx,
                                             double sy, double vx, double vy) {
            return run_script_shot(scripts, pass.shooter, entry, modifiers, sx, sy, vx, vy);
        };
        run_shot_scripts(pass, shot, x, y, dx, dy);
    };
}

}  // namespace

void attach_projectile_effect_hooks(const ProjectileEffectTargets& t) {
    if (!t.entities.world) return;
    attach_effect_pass(t);
    attach_twin_death(t);
    attach_shot_hooks(t);
}

std::function<void(int entity)> death_explosion_link(ProjectileState& p, EntityRuntime& world) {
    return [&queue = p.queues.death_explosions, &world](int entity) { queue_death_explosions(world, queue, entity); };
}

}  // namespace kr

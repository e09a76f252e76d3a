// ExplosionComponents with the ON_TIMER trigger: armed with a trigger frame
// on first sight, fired through the context's explosion hook when it is due.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/update_fields.h"
#include "spells/component_projectiles.h"
#include "spells/effect_components.h"
#include "spells/effect_generators.h"

namespace kr {

namespace {

// Arms the timer when it has no trigger frame yet; whether it is due this frame.
bool timer_due(EffectContext& ctx, ComponentRecord& c) {
    // The index operator creates a missing field as empty text, so a component seen for the first
    // time takes the arming branch below.
    std::string& trigger_frame = c.fields["mTimerTriggerFrame"];
    if (trigger_frame.empty() || trigger_frame == "-1") {
        // Drawn even when there is no random spread, so each arming moves the shared timer
        // sequence on by one.
        const int r = effect_generators().timer.draw();
        const int spread = field_int_or(c.fields, "timeout_frames_random", 0);
        const int timeout = field_int_or(c.fields, "timeout_frames", 0);
        // With frame 100, timeout 30, spread 10 and a draw of 25, 25 % 11 is 3 and the trigger
        // frame is 133. A spread below 1 adds nothing.
        trigger_frame = std::to_string(ctx.frame + timeout + (spread >= 1 ? r % (spread + 1) : 0));
    }
    // A timer with no timeout and no spread is due in the same tick that arms it.
    return ctx.frame >= field_int_or(c.fields, "mTimerTriggerFrame", 0);
}

}  // namespace

bool run_explosion_timers(EffectContext& ctx, const EntityRecord& entity) {
    if (!ctx.world) return true;
    EntityRuntime& world = *ctx.world;
    std::vector<int> ids;
    // The ids are collected first because a firing removes its component; each id is then looked
    // up afresh and skipped if it is gone.
    world.get_components(ids, entity.id, "ExplosionComponent", "", true);
    for (int id : ids) {
        ComponentRecord* c = world.find_component(id);
        if (!c) continue;
        const auto trigger = c->fields.find("trigger");
        if (trigger == c->fields.end() || trigger->second != "ON_TIMER") continue;
        if (!timer_due(ctx, *c)) continue;
        if (ctx.explosion_hook) ctx.explosion_hook(entity.id, id);
        // Checked after each firing, so the timers left in the list do not go off for a dead
        // entity.
        if (!world.is_alive(entity.id)) return false;
    }
    return true;
}

void fire_explosion_component(EffectContext& ctx, int entity, int component) {
    if (!ctx.world) return;
    EntityRuntime& world = *ctx.world;
    const EntityRecord* e = world.find_entity(entity);
    const ComponentRecord* c = world.find_component(component);
    if (!e || !c) return;
    std::map<std::string, std::string> fields;
    add_config_explosion_fields(c->fields, fields);
    // Only the exact text "0" spares the entity; a missing field kills it.
    const auto keep = c->fields.find("kill_entity");
    const bool kill = keep == c->fields.end() || keep->second != "0";
    const double x = e->x, y = e->y;
    // The fields and position were copied above because c must not be used after this. Removal
    // also keeps an entity that survives from firing the same component again next tick.
    world.remove_component(component);
    if (ctx.spawn_component_projectile) ctx.spawn_component_projectile(fields, x, y, entity);
    if (kill) world.kill_entity(entity);
    if (ctx.log) std::printf("frame %d: ExplosionComponent of %d at (%.0f, %.0f)%c", ctx.frame, entity, x, y, '\n');
}

}  // namespace kr

// A cast projectile shown to its shooter's and its own script_shot handlers
// through a short-lived entity; what they changed becomes a kind of its own.
#include "spells/script_shot.h"

#include <cstdio>
#include <vector>

#include "data/fnv_hash.h"
#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "spells/projectile_kinds.h"
#include "spells/shot.h"

namespace kr {

namespace {

// The entity as it stands: every component, disabled ones and LuaComponents included.
EntityDef definition_of(EntityRuntime& world, const EntityRecord& e, const std::string& path) {
    EntityDef def;
    def.key = path;
    // Keeps the entity's component order and skips ids that no longer resolve to a component.
    for (int id : e.components)
        if (const ComponentRecord* c = world.find_component(id)) def.components.push_back({c->type, c->fields});
    return def;
}

// Writes the launch into every matching component, disabled ones included, so handlers can read
// the shooter and velocity from the twin. Values are stored as text, the form component fields
// hold: a speed of 300 becomes "300.000000".
void set_launch_fields(EntityRuntime& world, int twin, int shooter, double vx, double vy) {
    std::vector<int> ids;
    world.get_components(ids, twin, "ProjectileComponent", "", true);
    for (int id : ids)
        if (ComponentRecord* c = world.find_component(id)) c->fields["mWhoShot"] = std::to_string(shooter);
    world.get_components(ids, twin, "VelocityComponent", "", true);
    char text[64];
    for (int id : ids) {
        ComponentRecord* c = world.find_component(id);
        if (!c) continue;
        std::snprintf(text, sizeof text, "%f", vx);
        c->fields["mVelocity.x"] = text;
        std::snprintf(text, sizeof text, "%f", vy);
        c->fields["mVelocity.y"] = text;
    }
}

}  // namespace

// Serves as a fingerprint that run_script_shot takes before and after the handlers and compares.
// Only types and field values enter it, for example "VelocityComponent{mVelocity.x=300.000000;}",
// so a handler that alters nothing but a LuaComponent leaves the text equal. A missing entity
// gives an empty text.
std::string shot_state_text(EntityRuntime& world, int entity) {
    const EntityRecord* e = world.find_entity(entity);
    if (!e) return {};
    std::string text;
    for (int id : e->components) {
        const ComponentRecord* c = world.find_component(id);
        if (!c || c->type == "LuaComponent") continue;
        text += c->type;
        text += '{';
        for (const auto& [name, value] : c->fields) {
            text += name;
            text += '=';
            text += value;
            text += ';';
        }
        text += '}';
    }
    return text;
}

ScriptShotResult run_script_shot(const ScriptShotWorld& w, int shooter, const ShotProjectile& entry,
                                 const std::string& modifiers, double x, double y, double vx, double vy) {
    ScriptShotResult result;
    // The default result means "not removed, not changed", so the caller keeps the entry with the
    // kind it already had.
    if (shooter == 0 || !w.world || !w.kinds || entry.file.empty()) return result;
    EntityRuntime& world = *w.world;
    // The twin can be left out only when nobody on the CPU needs it: a script_shot script in the
    // shooter's tree must still receive the event, and so must a kind that asks for a CPU twin.
    if (w.gpu_lua && !world.tree_has_script(shooter, "script_shot")) {
        const ProjectileKind& kind = w.kinds->get_with_modifiers(entry, modifiers);
        if (kind.gpu_lua_mode > 0 && !kind.needs_cpu_twin) {
            if (w.log) std::printf("GPU Lua: skipped unused shot twin for %s%c", entry.file.c_str(), '\n');
            return result;
        }
    }
    const int twin = world.spawn_from_xml(entry.file, x, y, 0, false, nullptr);
    if (twin == 0) return result;
    set_launch_fields(world, twin, shooter, vx, vy);

    // Taken after the launch fields are set, otherwise those writes alone would make every shot
    // count as changed.
    const std::string before = shot_state_text(world, twin);
    const std::vector<LVal> args{LVal::number(twin)};
    // The shooter's handlers come first, so the projectile's own handlers work on what the
    // shooter's left behind.
    world.send_script_event(shooter, "script_shot", "shot", args);
    world.send_script_event(twin, "script_shot", "shot", args);
    // Looked up only after both events, because a handler may have killed the twin. In that case
    // there is nothing left to compare or kill.
    const EntityRecord* e = world.find_entity(twin);
    if (!e || !e->alive) {
        result.removed = true;
        return result;
    }
    const std::string after = shot_state_text(world, twin);
    if (after != before) {
        // The hash covers the whole text after the handlers, launch fields included, so different
        // outcomes for one file and modifier text get keys of their own, in the form
        // "file|modifiers#hash".
        result.key = entry.file + "|" + modifiers + "#" + std::to_string(fnv1a64(after));
        w.kinds->compile(result.key, definition_of(world, *e, entry.file), modifiers);
    }
    // Has to follow the compile above, which still reads the twin's components through e.
    world.kill_entity(twin);
    if (w.log)
        std::printf("frame %d: script_shot %s by entity %d: %s%c", world.frame_number(), entry.file.c_str(), shooter,
                    result.key.empty() ? "unchanged" : "changed", '\n');
    return result;
}

}  // namespace kr

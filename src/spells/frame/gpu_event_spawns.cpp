// Events that spawn: bounce effects, electricity, collision spawns, creature
// attacks and the entities an explosion loads, as entities or as projectiles
// of single-shot rows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/runtime_routines.h"
#include "entities/value_text.h"
#include "spells/frame/gpu_event_walk.h"
#include "spells/projectile_kind.h"
#include "spells/projectile_kinds.h"

namespace kr {

namespace {

constexpr const char* kElectricityFile = "data/entities/misc/electricity.xml";
// The cap counts bounces over all projectiles together, not per projectile.
constexpr int kBouncesPerTick = 10;
constexpr uint32_t kFlagsModeShift = 8;  // bits 8 and 9 of d.z: the spawn mode
// Event and row velocities are per tick, while scripts and VelocityComponent fields hold them per
// second, so 120 per second is 2 per tick.
constexpr float kTicksPerSecond = 60;

// A component field as a number; 0 for a text that is no finite number.
float number_field(EntityRuntime& world, int component, const std::string& field) {
    double v = 0;
    return text_to_number(world.component_text_or(component, field, ""), v) && std::isfinite(v) ? float(v) : 0.0f;
}

// The final true includes disabled components, so a component that is switched off still counts as
// present.
bool has_component(EntityRuntime& world, int entity, const char* type) {
    return !world.get_components(entity, type, "", true).empty();
}

// A LuaComponent with an empty script_source_file does not count; on_explosion_spawns leaves
// entities that do run a script as entities.
bool runs_a_script(EntityRuntime& world, int entity) {
    for (int c : world.get_components(entity, "LuaComponent", "", true))
        if (!world.component_text_or(c, "script_source_file", "").empty()) return true;
    return false;
}

}  // namespace

// The event's w lane carries the projectile slot. The bounce is counted before its kind is looked
// up, so bounces without an effect use up the tick's budget too: after ten of them, an eleventh
// that has an effect shows nothing.
void on_bounce(EventWalk& w, const ProjectileEvent& e) {
    // The counter lives in the state and restarts only when the tick changes, so two walks in one
    // tick share the same ten.
    if (w.state.bounce_tick != w.s.tick) {
        w.state.bounce_tick = w.s.tick;
        w.state.bounces_this_tick = 0;
    }
    if (w.state.bounces_this_tick >= kBouncesPerTick) return;
    ++w.state.bounces_this_tick;
    const FProj* p = w.projectile(event_int(e.w));
    if (!p || !w.s.kinds) return;
    const ProjectileKind* kind = w.kind_of_type(p->d.x);
    if (!kind || kind->bounce_fx_file.empty()) return;
    const int row = w.row_of(EventRowUse::bounce, kind->bounce_fx_file);
    if (row < 0) return;
    // The effect starts at rest and inherits the spawn mode and the two owner values of the
    // projectile that bounced. Flags of 0x200 shifted right by 8 give mode 2.
    w.queue_row(e.x, e.y, 0, 0, row, (p->d.z >> kFlagsModeShift) & 3, int(p->e.z), int(p->e.w), false);
    if (w.s.logs.scripts)
        std::printf("frame %d: bounce fx %s at (%.0f, %.0f) of %s%c", w.s.tick, kind->bounce_fx_file.c_str(), e.x, e.y,
                    kind->file.c_str(), '\n');
}

// The w lane is the number of entities to load. An unusable lane reads as -1 and loads none.
void on_electricity(EventWalk& w, const ProjectileEvent& e) {
    if (!w.s.world) return;
    for (int i = 0, n = event_int(e.w); i < n; ++i) w.load(kElectricityFile, e.x, e.y);
}

void on_collision_spawn(EventWalk& w, const ProjectileEvent& e) {
    const ProjectileKind* kind = w.kind_of_type(event_int(e.w));
    if (!kind || !w.s.world || kind->spawn_entity.empty()) return;
    // A projectile file becomes a row with mode 1 and shooter code 1, the player. Without the
    // kinds table, the same file is loaded as an ordinary entity.
    if (kind->spawn_entity_is_projectile && w.s.kinds) {
        const int row = w.row_of(EventRowUse::collision_spawn, kind->spawn_entity);
        if (row >= 0) w.queue_row(e.x, e.y, 0, 0, row, 1, 1, 0, false);
    } else {
        w.load(kind->spawn_entity, e.x, e.y);
    }
    if (w.s.logs.scripts)
        std::printf("frame %d: collision spawn %s at (%.0f, %.0f)%c", w.s.tick, kind->spawn_entity.c_str(), e.x, e.y,
                    '\n');
}

// Fires a creature's shot from a pair of records: the first holds the position and the type index
// plus one, the second the angle, the speed, the unspread base angle and a packed owner word. The
// kind's scripts run first and may cancel the shot or swap its kind; the result is then queued as
// a row.
void on_creature_attack(EventWalk& w, const ProjectileEvent& first, const ProjectileEvent& second) {
    const ProjectileKind* kind = w.kind_of_type(event_int(first.w) - 1);
    // An unreadable lane is -1, which as unsigned would set all bits. Clamped to 0, it gives
    // shooter code 0, which the check below rejects.
    const uint32_t word = uint32_t(std::max(0, event_int(second.w)));
    const int shooter_code = int(word & kXevShooterBits);
    const int mode = int((word >> kXevTeamShift) & 3);
    if (!kind || !w.s.kinds || !w.s.world || shooter_code < 1 || uint32_t(shooter_code) > w.s.slot_count ||
        kind->file.empty())
        return;
    // Shooter codes are the slot plus one, so code 1 is slot 0.
    const int shooter = w.entity_of_slot(shooter_code - 1);
    const EntityState* shooter_record = w.record(shooter_code - 1);
    const int herd = shooter_record ? shooter_record->ex8.y : 0;

    float a = second.x;
    const float speed = second.y, base = second.z;
    float vx = std::cos(a) * speed, vy = std::sin(a) * speed;
    // Without a script runner this default stands: not removed, no key, so the kind's own file
    // supplies the row.
    ScriptShotResult shot;
    if (w.s.twin_ops.run_script_shot)
        shot = w.s.twin_ops.run_script_shot(shooter, kind->file, first.x, first.y, vx * kTicksPerSecond,
                                            vy * kTicksPerSecond);
    if (shot.removed) return;
    int row = -1;
    if (const auto it = w.s.kinds->kinds.find(shot.kind_key); !shot.kind_key.empty() && it != w.s.kinds->kinds.end()) {
        const ProjectileKind& made = it->second;
        // The rolled speed keeps its share of the maximum: a speed of 4 with maxima of 100 before
        // and 200 after becomes 8. The test also keeps a zero maximum out of the division.
        if (kind->speed_max > 0) {
            vx *= made.speed_max / kind->speed_max;
            vy *= made.speed_max / kind->speed_max;
        }
        // The spread is only ever narrowed, by scaling the offset from the base angle. With base
        // 1.0, angle 1.2 and spreads of 0.4 before and 0.1 after, the angle becomes 1.05; hypot
        // carries over the speed scaled above.
        if (kind->direction_random_rad > 0 && kind->direction_random_rad > made.direction_random_rad) {
            a = base + (a - base) * made.direction_random_rad / kind->direction_random_rad;
            const float length = std::hypot(vx, vy);
            vx = std::cos(a) * length;
            vy = std::sin(a) * length;
        }
        row = w.row_of(EventRowUse::attack_by_script, shot.kind_key);
    }
    // Also reached when the scripted kind has no row, so the shot falls back to the creature's
    // original file.
    if (row < 0) row = w.row_of(EventRowUse::attack_by_kind, kind->file);
    if (row >= 0) w.queue_row(first.x, first.y, vx, vy, row, mode, shooter_code, herd, true);
}

void on_explosion_spawns(EventWalk& w, const ProjectileEvent& e) {
    const ProjectileKind* kind = w.kind_of_type(event_int(e.w) - 1);
    if (!kind || !w.s.kinds || !w.s.world || kind->load_this_entity.empty()) return;
    EntityRuntime& world = *w.s.world;
    std::vector<int> made;
    // The log points at a local vector and has to be cleared before this function returns, or
    // later spawns would write through a dangling pointer.
    world.spawn_log = &made;
    for (const std::string& file : split_text(kind->load_this_entity, ',')) w.load(file, e.x, e.y, false);
    world.spawn_log = nullptr;

    for (int id : made) {
        // Only living entities with simple physics, a velocity and no script are replaced by GPU
        // rows; the others stay as loaded.
        if (!world.is_alive(id) || !has_component(world, id, "SimplePhysicsComponent")) continue;
        const std::vector<int> velocities = world.get_components(id, "VelocityComponent", "", true);
        if (velocities.empty() || runs_a_script(world, id)) continue;
        const EntityRecord* r = world.find_entity(id);
        if (!r) continue;
        const int row = w.row_of(EventRowUse::explosion_spawn, r->filename);
        if (row >= 0)
            w.queue_row(float(r->x), float(r->y),
                        number_field(world, velocities.front(), "mVelocity.x") / kTicksPerSecond,
                        number_field(world, velocities.front(), "mVelocity.y") / kTicksPerSecond, row, 1, 0, 0, false);
        // Killed last, because the position and velocity are read from the entity above.
        world.kill_entity(id);
    }
}

}  // namespace kr

/*
 * Moves each ghost on the host, from its component's fields to its record's position and velocity.
 * A tick settles the home first, then the target entity or wander point, pulls that point back
 * within the home's leash, and steers the velocity towards it. The fields carry target, velocity
 * and counters to the next tick, while the position comes from the record.
 */
#include "behaviours/ghost_step.h"

#include <cmath>
#include <string>

#include "behaviours/ai_probes.h"
#include "behaviours/ai_readers.h"
#include "behaviours/field_writes.h"
#include "entities/entity_position.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "lua/genome_relations.h"
#include "lua/random_unit.h"

namespace kr {

namespace {

constexpr double kSteering = 0.2;  // of the way from the velocity to the wished one, a tick
constexpr double kTicksPerSecond = 60;

// f refers to the component's own fields, so each write lasts into the next tick; x and y stay the
// position before this tick's move.
struct Ghost {
    int entity = 0;
    int slot = 0;
    FieldMap& f;
    double x = 0, y = 0;  // position
};

double number(const FieldMap& f, const char* name, double def) { return field_number_or(f, name, def); }

// Step 2: the home's position, or none; a ghost homeless too long is marked for the kill step.
bool keep_home(GhostContext& c, const Ghost& g, bool& has_home, WorldPoint& home) {
    EntityRuntime& world = c.slots.world;
    const int home_id = int(number(g.f, "mEntityHome", 0));
    has_home = home_id != 0 && world.is_alive(home_id);
    if (has_home) {
        home = entity_world_position(world, c.reads, home_id);
        put_field_int(g.f, "mFramesWithoutHome", 0);
        return true;
    }
    // The count starts again whenever a live home is found. With a limit of 10 the tenth homeless
    // tick still passes and the eleventh marks the ghost, which then does not move; with
    // die_if_no_home at 0 it only counts on.
    const long long homeless = (long long)number(g.f, "mFramesWithoutHome", 0) + 1;
    put_field_int(g.f, "mFramesWithoutHome", homeless);
    if (number(g.f, "die_if_no_home", 1) != 0 && homeless > kGhostHomelessTicks) {
        c.deferred_kills.push_back(g.entity);
        return false;
    }
    return true;
}

// The nearest live bearer of the target tag inside the hunt box, the first listed on a tie; 0 for none.
int nearest_tagged(GhostContext& c, const Ghost& g, double r) {
    EntityRuntime& world = c.slots.world;
    const auto tag = g.f.find("target_tag");
    const std::string name = tag == g.f.end() || tag->second.empty() ? "player_unit" : tag->second;
    int winner = 0;
    double best = 1e30;
    for (int id : world.entities_with_tag(name)) {
        if (id == g.entity || !world.is_alive(id)) continue;
        const WorldPoint p = entity_world_position(world, c.reads, id);
        if (std::abs(p.x - g.x) > r || std::abs(p.y - g.y) > r) continue;
        const double d = std::hypot(p.x - g.x, p.y - g.y);
        if (d < best) best = d, winner = id;
    }
    return winner;
}

// Step 4: a hunt for a new target entity; a liked one or none leaves a random point in the hunt box.
int hunt(GhostContext& c, const Ghost& g, double& tx, double& ty) {
    GpuSlots& s = c.slots;
    // Set before the search, so a hunt that finds nothing waits as long as one that succeeds; at
    // the default of 0 a ghost without a target hunts every tick.
    put_field_int(g.f, "mNextTargetCheckFrame", c.tick + (long long)number(g.f, "new_hunt_target_check_every", 0));
    const double r = number(g.f, "hunt_box_radius", 512);
    if (const int winner = nearest_tagged(c, g, r)) {
        const int slot = gpu_slot_of_entity(s.world, s.world.player, winner);
        // Only the nearest bearer is judged. One without a live slot has no herd to compare,
        // counts as not liked and is hunted.
        const bool liked = slot >= 0 && uint32_t(slot) < s.live_slots &&
                           herd_relation(s.ents[size_t(g.slot)].ex8.y - 1, s.ents[size_t(slot)].ex8.y - 1) >=
                               number(g.f, "aggressiveness", 100);
        if (!liked) return winner;
    }
    // Two named draws fix their order, x before y. With r at 512, a draw of 0.75 puts the point
    // 256 cells to the positive side.
    const double u1 = random_unit(c.rng);
    const double u2 = random_unit(c.rng);
    tx = g.x + (2 * u1 - 1) * r;
    ty = g.y + (2 * u2 - 1) * r;
    return 0;
}

void run_ghost(GhostContext& c, int entity) {
    GpuSlots& s = c.slots;
    EntityRuntime& world = s.world;
    const EntityRecord* record = world.find_entity(entity);
    if (!record || !world.is_alive(entity)) return;
    const int slot = record->gpu_slot;
    if (slot <= 0 || slot >= int(kEntitySlots)) return;
    EntityState& e = s.ents[size_t(slot)];
    if (e.st.w & ent_flag::freed) return;
    const std::vector<int> ghosts = world.get_components(entity, "GhostComponent", "", false);
    ComponentRecord* component = ghosts.empty() ? nullptr : world.find_component(ghosts.front());
    if (!component) return;
    Ghost g{entity, slot, component->fields, e.a.x, e.a.y};

    bool has_home = false;
    WorldPoint home;
    if (!keep_home(c, g, has_home, home)) return;

    double tx = number(g.f, "mTargetPos.x", g.x), ty = number(g.f, "mTargetPos.y", g.y);
    int target = int(number(g.f, "mTargetEntityId", 0));
    if (target != 0 && !world.is_alive(target)) target = 0;
    // Until the next hunt is due, a ghost without a target keeps heading for its saved point.
    if (target == 0 && c.tick >= number(g.f, "mNextTargetCheckFrame", 0)) target = hunt(c, g, tx, ty);
    put_field_int(g.f, "mTargetEntityId", target);
    if (target != 0) {
        const WorldPoint p = entity_world_position(world, c.reads, target);
        tx = p.x;
        ty = p.y;
    }
    if (has_home) {
        const double leash = number(g.f, "max_distance_from_home", 300);
        const double d = std::hypot(tx - home.x, ty - home.y);
        // The leash holds the target, not the ghost: with home at (0, 0) and a leash of 300, a
        // target at (400, 300) is 500 away and becomes (240, 180).
        if (d > leash && d > 0) {
            tx = home.x + (tx - home.x) * leash / d;
            ty = home.y + (ty - home.y) * leash / d;
        }
    }
    put_field_float(g.f, "mTargetPos.x", tx);
    put_field_float(g.f, "mTargetPos.y", ty);

    float dx = float(tx - g.x), dy = float(ty - g.y);
    normalize_vec2(dx, dy);
    const double speed = number(g.f, "speed", 5);
    double vx = number(g.f, "velocity.x", 0), vy = number(g.f, "velocity.y", 0);
    // At speed 5 straight along x, a ghost at rest reaches 1, then 1.8, then 2.44, nearing 5
    // without a jump.
    vx += (dx * speed - vx) * kSteering;
    vy += (dy * speed - vy) * kSteering;
    put_field_float(g.f, "velocity.x", vx);
    put_field_float(g.f, "velocity.y", vy);

    // Through the terrain: the cells are not consulted.
    e.a = {float(g.x + vx / kTicksPerSecond), float(g.y + vy / kTicksPerSecond), float(vx / kTicksPerSecond),
           float(vy / kTicksPerSecond)};
    // The fields keep velocity per second, the record per tick: 3 becomes 0.05.
    upload_host_ent(s, slot, ent_offset::a, sizeof(EntVec4));
}

}  // namespace

void run_ghosts(GhostContext& c) {
    // Homeless ghosts are only listed for the later kill step, so this loop itself kills none.
    for (int entity : c.slots.world.entities_with_component("GhostComponent")) run_ghost(c, entity);
}

}  // namespace kr

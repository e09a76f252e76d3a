// The test hooks that reach the entity world: test spawns and shots, the
// entity list of a file, test hits and the ignition line.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/testing/single_test_hooks.h"
#include "core/testing/test_hooks.h"
#include "entities/entity_position.h"
#include "entities/entity_runtime.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

constexpr int kTestSpawnFrame = 60;
// This tag ties the hooks together: test_spawn_hook sets it, and the hit hook without a file and
// the blast hook find their entities through it.
constexpr const char* kTestTag = "kr_testspawn";

}  // namespace

void test_spawn_hook(const TestSpawnSwitch& s, TestHookWorld& w) {
    if (w.frame != kTestSpawnFrame) return;
    for (size_t i = 0; i < s.files.size(); ++i) {
        // Files are placed side by side, 2 cells apart, from 4 cells right of the spawn point.
        // With the spawn at (100, 50) the third file gets x = 100 + 4 + 4 = 108 and y = 47. The
        // switch's own offsets are added in the load call, and the line printed below shows the
        // position without them.
        const double x = w.spawn_x + 4 + 2.0 * double(i), y = w.spawn_y - 3;
        const int id = w.world->load_entity(s.files[i], x + s.dx, y - s.up);
        // Id 0 means no entity was made; the file is skipped, and its place in the row stays
        // empty.
        if (id == 0) continue;
        w.world->add_tag(id, kTestTag);
        const std::vector<int> children = w.world->get_children(id);
        std::printf("test spawn %d at (%.1f, %.1f): %d children%c", id, x, y, int(children.size()), '\n');
        for (int child : children) {
            const EntityRecord* c = w.world->find_entity(child);
            std::printf("  child %d gpu %d%c", child, c ? c->gpu_slot : -1, '\n');
        }
    }
}

void test_shot_hook(const TestShotSwitch& s, TestHookWorld& w) {
    if (w.frame != s.frame) return;
    // Without an explicit position the shot starts 6 cells above the spawn point.
    const double x = s.at ? s.at->first : w.spawn_x, y = s.at ? s.at->second : w.spawn_y - 6;
    const int projectile = w.world->load_entity(s.file, x, y);
    if (projectile == 0) return;
    // The target point is the start plus the switch's offset, so dx and dy set the direction of
    // the shot. The player is passed as the shooter.
    w.world->shoot_projectile(w.world->player, x, y, x + s.dx, y + s.dy, projectile, true);
}

void list_file_hook(const ListFileSwitch& s, TestHookWorld& w) {
    if (w.frame % std::max(s.every, 1) != 0) return;
    for (int id : w.world->entities_with_file_matching(s.text)) {
        const WorldPoint at = entity_world_position(*w.world, w.reads, id);
        std::printf("frame %d: %s entity %d at (%.1f, %.1f)%c", w.frame, s.text.c_str(), id, at.x, at.y, '\n');
    }
}

// Without a file every tagged test entity is a target. With a file it is at most one: the entity
// of exactly that file nearest to the spawn point. The result is a separate list, so damage that
// changes the world does not disturb the caller's loop.
std::vector<int> test_hit_targets(const TestHitSwitch& s, TestHookWorld& w) {
    if (s.file.empty()) return w.world->entities_with_tag(kTestTag);
    int nearest = 0;
    double best = INFINITY;
    for (int id : w.world->entities_with_file_matching(s.file)) {
        // The matching search can also return entities of other files, so the full name is
        // compared here.
        if (w.world->get_filename(id) != s.file) continue;
        const WorldPoint at = entity_world_position(*w.world, w.reads, id);
        const double d = std::hypot(at.x - w.spawn_x, at.y - w.spawn_y);
        // The strict comparison keeps the first of two equally distant entities. While nothing has
        // been found, nearest stays 0, which the return turns into an empty list.
        if (d < best) best = d, nearest = id;
    }
    return nearest ? std::vector<int>{nearest} : std::vector<int>{};
}

void test_hit_hook(const TestHitSwitch& s, TestHookWorld& w) {
    // Without a damage callback the hook does nothing at all, so a printed hit line means that the
    // damage call follows.
    if (w.frame != s.frame || !w.world->callbacks.inflict_damage) return;
    for (int target : test_hit_targets(s, w)) {
        const WorldPoint at = entity_world_position(*w.world, w.reads, target);
        std::printf("frame %d: test hit %d at (%.1f, %.1f)%c", w.frame, target, at.x, at.y, '\n');
        w.world->inflict_damage(target, s.damage, "DAMAGE_PROJECTILE", "test", "", 0, 0, w.world->player, at.x, at.y,
                                0);
    }
}

// The test entities with their bodies every tenth frame from 19 before the blast, and the blast at its frame.
void blast_spawn_hook(const BlastSpawnSwitch& s, TestHookWorld& w) {
    // The tagged entities are looked up on every frame, because the list has to shrink when a test
    // entity dies.
    const std::vector<int> tested = w.world->entities_with_tag(kTestTag);
    if (w.frame == s.frame && !tested.empty() && w.body_blast) {
        // The blast is centred on the first tagged entity plus the switch's offset; the others
        // feel it just by being near.
        const WorldPoint at = entity_world_position(*w.world, w.reads, tested.front());
        w.body_blast(at.x + s.dx, at.y + s.dy, s.radius, s.durability, s.energy, 0);
    }
    // With the blast at frame 100 the first line comes at 81, then at 91 and 101, so one report
    // falls right after the blast. There is no last frame: the lines go on every tenth frame.
    const int first_line = s.frame - 19;
    if (w.frame < first_line || (w.frame - first_line) % 10 != 0) return;
    if (tested.empty()) std::printf("frame %d: test entity gone%c", w.frame, '\n');
    const RigidBodyTable& bodies = *w.bodies;
    for (const int id : tested) {
        const WorldPoint at = entity_world_position(*w.world, w.reads, id);
        std::printf("frame %d: test entity %d alive at (%.1f, %.1f)%c", w.frame, id, at.x, at.y, '\n');
        const EntityRecord* e = w.world->find_entity(id);
        const int slot = e ? e->gpu_slot : -1;
        // Bodies are matched to the entity through its GPU slot. An entity without a record or a
        // slot has -1 here and skips the loop, which also keeps it from matching bodies whose
        // owner is negative.
        for (int i = 0; slot >= 0 && i < *bodies.count; ++i) {
            const RigidBodyRecord& r = bodies.record(i);
            if (bodies.is_free(i) || r.owner != slot) continue;
            std::printf("   body %d flags %d v (%.2f, %.2f) w %.3f%c", i, int(r.flags), r.vx, r.vy, r.omega, '\n');
        }
    }
}

void fire_test_hook(const FireTestSwitch& s, TestHookWorld& w) {
    if (w.frame != s.frame || !w.world->callbacks.ignite_at) return;
    // Both ends are included, so 16 points are ignited, 4 cells apart on a horizontal line
    // starting at the player's position plus the offset.
    for (int i = 0; i <= 60; i += 4)
        w.world->callbacks.ignite_at(double(w.player_x) + s.dx + i, double(w.player_y) + s.dy);
}

}  // namespace kr

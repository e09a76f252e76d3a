// The test hooks that reach the entity world: test spawns and shots, the
// entity list of a file, test hits and the ignition line.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/testing/single_test_hooks.h"
#include "core/testing/test_hooks.h"
#include "entities/entity_position.h"
#include "entities/entity_runtime.h"

namespace kr {

namespace {

constexpr int kTestSpawnFrame = 60;
constexpr const char* kTestTag = "kr_testspawn";

}  // namespace

void test_spawn_hook(const TestSpawnSwitch& s, TestHookWorld& w) {
    if (w.frame != kTestSpawnFrame) return;
    for (size_t i = 0; i < s.files.size(); ++i) {
        const double x = w.spawn_x + 4 + 2.0 * double(i), y = w.spawn_y - 3;
        const int id = w.world->load_entity(s.files[i], x + s.dx, y - s.up);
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
    const double x = s.at ? s.at->first : w.spawn_x, y = s.at ? s.at->second : w.spawn_y - 6;
    const int projectile = w.world->load_entity(s.file, x, y);
    if (projectile == 0) return;
    w.world->shoot_projectile(w.world->player, x, y, x + s.dx, y + s.dy, projectile, true);
}

void list_file_hook(const ListFileSwitch& s, TestHookWorld& w) {
    if (w.frame % std::max(s.every, 1) != 0) return;
    for (int id : w.world->entities_with_file_matching(s.text)) {
        const WorldPoint at = entity_world_position(*w.world, w.reads, id);
        std::printf("frame %d: %s entity %d at (%.1f, %.1f)%c", w.frame, s.text.c_str(), id, at.x, at.y, '\n');
    }
}

std::vector<int> test_hit_targets(const TestHitSwitch& s, TestHookWorld& w) {
    if (s.file.empty()) return w.world->entities_with_tag(kTestTag);
    int nearest = 0;
    double best = INFINITY;
    for (int id : w.world->entities_with_file_matching(s.file)) {
        if (w.world->get_filename(id) != s.file) continue;
        const WorldPoint at = entity_world_position(*w.world, w.reads, id);
        const double d = std::hypot(at.x - w.spawn_x, at.y - w.spawn_y);
        if (d < best) best = d, nearest = id;
    }
    return nearest ? std::vector<int>{nearest} : std::vector<int>{};
}

void test_hit_hook(const TestHitSwitch& s, TestHookWorld& w) {
    if (w.frame != s.frame || !w.world->callbacks.inflict_damage) return;
    for (int target : test_hit_targets(s, w)) {
        const WorldPoint at = entity_world_position(*w.world, w.reads, target);
        std::printf("frame %d: test hit %d at (%.1f, %.1f)%c", w.frame, target, at.x, at.y, '\n');
        w.world->inflict_damage(target, s.damage, "DAMAGE_PROJECTILE", "test", "", 0, 0, w.world->player, at.x, at.y,
                                0);
    }
}

void fire_test_hook(const FireTestSwitch& s, TestHookWorld& w) {
    if (w.frame != s.frame || !w.world->callbacks.ignite_at) return;
    for (int i = 0; i <= 60; i += 4)
        w.world->callbacks.ignite_at(double(w.player_x) + s.dx + i, double(w.player_y) + s.dy);
}

}  // namespace kr

// The dragon: its phase cycle, a herd that spares the player, its volleys on
// the even ticks of the firing modes, the screen shake of its rise out of the
// ground and its unrolling body.
#include <gtest/gtest.h>

#include <cmath>

#include "worm_fixture.h"

namespace kr {
namespace {

using test::Fields;
using test::WormFixture;

int dragon(WormFixture& w, float x, float y, Fields fields = {}) {
    return w.worm(x, y, 4, {{"BossDragonComponent", std::move(fields)}});
}

TEST(BossDragon, AFreshStateGoesToPhaseOneAndNineteenWrapsToZero) {
    WormFixture w;
    w.tick = 7;
    const int id = dragon(w, 300, 300);
    w.step();
    EXPECT_EQ(w.state(id).phase, 1);
    EXPECT_EQ(w.state(id).phase_end, 7 + 120);
    w.state(id).phase = 19;
    w.state(id).phase_end = w.tick;
    w.step();
    EXPECT_EQ(w.state(id).phase, 0);
    EXPECT_EQ(w.state(id).phase_end, 8 + 120);
}

// Of the player's herd: no hunt, and every wander point within the box round the spawn, its last prey point.
TEST(BossDragon, AHerdEqualToThePlayersNeverHuntsAndWandersRoundItsLastPreyPoint) {
    WormFixture w;
    w.player();
    w.fill(0, 0, 1023, 575, w.soil);
    const int id = dragon(w, 300, 300, {{"random_target_box_radius", "30"}, {"new_hunt_target_check_every", "5"}});
    w.rec(id).ex8.y = w.f.host[0].ex8.y;
    for (int i = 0; i < 200; ++i) {
        w.step();
        const WormState& s = w.state(id);
        ASSERT_EQ(s.target, 0) << i;
        EXPECT_LE(std::fabs(s.wander_x - 300), 30.0f);
        EXPECT_LE(std::fabs(s.wander_y - 300), 30.0f);
    }
    EXPECT_NE(w.rec(id).a.x, 300.0f) << "it flew to its wander points";
}

struct Volley {
    int phase;
    Fields fields;
    const char* file;
    size_t count;
    float offset;
};

// Without prey, on even ticks only, every shot of a volley alike: from ahead of the head along the heading, at
// 200 pixels a second for a file without a ProjectileComponent, the dragon its shooter.
TEST(BossDragon, ModesTwoAndThreeFireEverySecondTickWithoutPreyAlongTheHeading) {
    const Volley volleys[] = {
        {4, {}, "data/entities/projectiles/bossdragon.xml", 2, 15},
        {4, {{"projectile_1", ""}}, "data/entities/projectiles/bossdragon.xml", 2, 15},
        {12, {{"projectile_1", "data/x.xml"}, {"projectile_1_count", "3"}}, "data/x.xml", 3, 15},
        {8, {}, "data/entities/projectiles/bossdragon_ray.xml", 5, 5},
    };
    for (const Volley& v : volleys) {
        WormFixture w;
        w.fill(0, 0, 1023, 575, w.soil);  // wander points to fly to, so that it has a heading
        const int id = dragon(w, 300, 300, v.fields);
        w.step();
        w.state(id).phase = v.phase;
        w.state(id).phase_end = 1000;
        for (int i = 0; i < 4; ++i) {
            const size_t before = w.shots.size();
            const bool even = w.tick % 2 == 0;
            w.step();
            ASSERT_EQ(w.shots.size() - before, even ? v.count : 0u) << v.file << " tick " << w.tick - 1;
            if (!even) continue;
            const WormState& s = w.state(id);
            const float len = std::hypot(s.dir_x, s.dir_y);
            const float ux = s.dir_x / len, uy = s.dir_y / len;
            for (size_t k = before; k < w.shots.size(); ++k) {
                const PendingShot& shot = w.shots[k];
                EXPECT_EQ(shot.file, v.file);
                EXPECT_EQ(shot.shooter, id);
                EXPECT_TRUE(shot.send_message);
                EXPECT_EQ(shot.entity, 0);
                EXPECT_NEAR(shot.x, w.rec(id).a.x + ux * v.offset, 1e-3);
                EXPECT_NEAR(shot.y, w.rec(id).a.y + uy * v.offset, 1e-3);
                EXPECT_NEAR(shot.target_x - shot.x, ux * 200, 1e-3);
                EXPECT_NEAR(shot.target_y - shot.y, uy * 200, 1e-3);
            }
        }
    }
}

TEST(BossDragon, ModeFiveInTheGroundShakesEveryTick) {
    WormFixture w;
    w.player();
    w.fill(0, 0, 1023, 575, w.soil);
    const int id = dragon(w, 300, 400, {{"jump_cam_shake", "7"}});
    w.step();
    ASSERT_TRUE(w.state(id).in_ground);
    ASSERT_NE(w.state(id).target, 0);
    w.state(id).phase = 19;
    w.state(id).phase_end = 1000;
    w.shakes.clear();
    w.steps(10);
    EXPECT_EQ(w.shakes, std::vector<double>(10, 7));
}

// From 2 pixels between segments to part_distance 3 by 1/6 a tick, then no further.
TEST(BossDragon, SpacingTwoUnrollsToThePartDistanceBySixthsATick) {
    WormFixture w;
    const int id = dragon(w, 300, 300, {{"part_distance", "3"}});
    const float expected[] = {2 + 1 / 6.0f, 2 + 2 / 6.0f, 2.5f, 2 + 4 / 6.0f, 2 + 5 / 6.0f, 3, 3, 3};
    for (const float spacing : expected) {
        w.step();
        EXPECT_NEAR(w.state(id).spacing, spacing, 1e-5);
        const EntityState &p0 = w.part(id, 0), &p1 = w.part(id, 1);
        EXPECT_NEAR(std::hypot(p1.a.x - p0.a.x, p1.a.y - p0.a.y), spacing, 1e-4);
    }
}

}  // namespace
}  // namespace kr

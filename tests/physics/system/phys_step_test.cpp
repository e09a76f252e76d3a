// PhysSystem::step: explosions and nails, freezing by the window, forces,
// settling and the hit list, over a 256 x 256 window at the world origin.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <stdexcept>
#include <string>

#include "physics/system/phys_world_fixture.h"

namespace kr::test {
namespace {

using phys::BodyTransform;

BodyTransform transform_of(const phys::PhysSystem& sys, int slot) {
    BodyTransform t;
    EXPECT_TRUE(sys.get_body_transform(slot, t));
    return t;
}

TEST(PhysStep, ExplosionPushAndItsRandomSpin) {
    uint32_t seed = 1;
    // A body at the explosion centre has no direction: only the spin acts.
    const phys::ExplosionPush centred = phys::explosion_push(0, 0, 0, 0, 1, 10, 1, 1, 2, 1, 1, 10, seed);
    EXPECT_TRUE(centred.applied);
    EXPECT_EQ(centred.fx, 0.0);
    EXPECT_NEAR(centred.torque, -14.962462, 1e-6);
    EXPECT_EQ(seed, 2745024u);

    // Half-way out (e = 0.5): s = 1 + (3 - 1) * 0.5 = 2 px/frame; mass 0.5 scales it.
    const phys::ExplosionPush half = phys::explosion_push(1, 0, 0, 0, 0.5, 20, 1, 3, 2, 1, 1, 10, seed);
    EXPECT_NEAR(half.fx, 2.0 * 0.5 / 10 * 3600, 1e-9);
    EXPECT_NEAR(half.fy, 0.0, 1e-12);
    EXPECT_TRUE(half.wake);

    const uint32_t before = seed;
    EXPECT_FALSE(phys::explosion_push(5, 0, 0, 0, 1, 20, 1, 1, 2, 1, 1, 10, seed).applied);  // beyond the radius
    EXPECT_FALSE(phys::explosion_push(0, 0, 0, 0, 1, 20, 1, 1, 2, 0, 1, 10, seed).applied);  // not enabled
    EXPECT_FALSE(phys::explosion_push(0, 0, 0, 0, 1, 20, 1, 1, 0, 1, 1, 10, seed).applied);  // mode 0
    EXPECT_EQ(seed, before);
    try {
        phys::explosion_push(0, 0, 0, 0, 1, -1, 1, 1, 2, 1, 1, 10, seed);
        FAIL() << "a negative radius is refused";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "unsupported explosion radius/scale");
    }
}

TEST(PhysStep, BlastLineOfSight) {
    const struct {
        double distance;  // explosion to the right of the body centre, px
        bool sand_between;
        bool pushed;
    } cases[] = {
        {1.0, true, true},   // no line-of-sight samples at 1 px
        {3.0, true, false},  // the sand cell between shields the body
        {3.0, false, true},
    };
    for (const auto& c : cases) {
        PhysWorld w;
        w.build_terrain();
        w.add_square(0, w.square_shape(10), 100, 100);
        w.step();
        const BodyTransform t = transform_of(w.sys, 0);
        const double bx = t.x * 10, by = t.y * 10;
        if (c.sand_between) {
            w.set_cell(int(std::floor(bx + 0.5)), int(std::floor(by)), kLooseSand);
            w.set_cell(int(std::floor(bx + 1.5)), int(std::floor(by)), kLooseSand);
        }
        w.sys.add_explosion(bx + c.distance, by, 40, 2.0, 2.0);
        w.step();
        EXPECT_TRUE(w.sys.explosions.empty());
        const double dvx = (transform_of(w.sys, 0).vx - t.vx) / 6.0;  // px/frame
        if (c.pushed)
            EXPECT_NEAR(dvx, -2.0, 0.01) << c.distance;
        else
            EXPECT_EQ(dvx, 0.0) << c.distance;
    }
}

TEST(PhysStep, ExplosionBreaksANailOnlyAboveItsLoad) {
    // Mass 2, nail_break 1: the nail breaks when |(fx, fy + 2 * 12)| > 2 * 160;
    // a level push has fx = 360 s, so the edge lies at s = 0.88639.
    const struct {
        double strength;
        bool breaks;
    } cases[] = {{0.886, false}, {0.887, true}};
    for (const auto& c : cases) {
        PhysWorld w;
        w.build_terrain();
        w.add_square(0, w.square_shape(10), 100, 100);
        w.sys.set_density(0, 2.0);
        w.sys.nail(0, 5, 5, -1, 1.0);  // a negative hold radius always holds
        w.step();
        w.sys.set_static(0, false);  // still nailed, now with its mass of 2
        ASSERT_NEAR(w.sys.body_mass(0), 2.0, 1e-12);
        const BodyTransform t = transform_of(w.sys, 0);
        w.sys.add_explosion(t.x * 10 + 1, t.y * 10, 40, c.strength, c.strength);
        w.step();
        EXPECT_EQ(w.sys.slots[0].nailed, c.breaks ? 0 : 1) << c.strength;
        const double vx = transform_of(w.sys, 0).vx;
        if (!c.breaks) {
            EXPECT_TRUE(w.sys.nail_releases.empty());
            EXPECT_EQ(vx, 0.0);
            continue;
        }
        ASSERT_EQ(w.sys.nail_releases.size(), 1u);
        EXPECT_EQ(w.sys.nail_releases[0].slot, 0);
        EXPECT_NEAR(w.sys.nail_releases[0].x, t.x * 10 - 5 + 5, 1e-9);  // origin (centre - 5 px) + anchor 5
        EXPECT_NEAR(vx, -360 * c.strength / 2 / 60, 1e-6);              // pushed in the same tick
        const std::vector<phys::BodyBreak> breaks = w.sys.take_breaks();
        ASSERT_EQ(breaks.size(), 1u);
        EXPECT_NEAR(breaks[0].vx, vx / 6, 1e-12);
        EXPECT_TRUE(w.sys.nail_releases.empty());
    }
}

TEST(PhysStep, NailsBreakWithoutBlasts) {
    PhysWorld w;
    w.fill_rows(200, 256, kRock);
    w.build_terrain();
    const int shape = w.square_shape(10);
    // Plain nail, radius 6, anchored 4 px above the floor: held while rock is near.
    w.add_square(0, shape, 20, 186);
    w.sys.nail(0, 5, 10, 6, 0);
    // Surface nail whose ray finds the floor below.
    w.add_square(1, shape, 60, 150);
    w.sys.surface_nail(1, 5, 10, 0, 60, 0);
    // Surface nail whose ray finds nothing: it falls.
    w.add_square(2, shape, 100, 50);
    w.sys.surface_nail(2, 5, 10, 0, 20, 0);
    w.step();
    EXPECT_EQ(w.sys.slots[0].nailed, 1);
    EXPECT_EQ(w.sys.slots[1].nailed, 1);
    EXPECT_EQ(w.sys.slots[1].surface_found, 1);
    EXPECT_EQ(w.sys.slots[1].surface_y, 200);
    EXPECT_EQ(w.sys.slots[2].nailed, 0);
    EXPECT_TRUE(w.sys.nail_releases.empty());

    // The rock goes: the plain nail lets go silently, the surface nail with a release.
    for (int y = 190; y < 256; ++y)
        for (int x = 0; x < 110; ++x) w.set_cell(x, y, kEmpty);
    w.step();
    EXPECT_EQ(w.sys.slots[0].nailed, 0);
    EXPECT_EQ(w.sys.slots[1].nailed, 0);
    ASSERT_EQ(w.sys.nail_releases.size(), 1u);
    EXPECT_EQ(w.sys.nail_releases[0].slot, 1);
}

TEST(PhysStep, ReleaseNailsSwitchActsAtTick100Only) {
    PhysWorld w;
    w.sys.switches.release_nails = true;
    w.build_terrain();
    const int shape = w.square_shape(10);
    w.add_square(0, shape, 50, 50);
    w.add_square(1, shape, 2000, 50);  // outside the window: frozen, keeps its nail
    w.sys.nail(0, 5, 5, -1, 0);
    w.sys.nail(1, 5, 5, -1, 0);
    while (w.sys.tick < 99) w.step();
    EXPECT_EQ(w.sys.slots[0].nailed, 1);
    w.step();
    EXPECT_EQ(w.sys.slots[0].nailed, 0);
    EXPECT_EQ(w.sys.slots[1].nailed, 1);
    EXPECT_TRUE(w.sys.nail_releases.empty());
    EXPECT_EQ(w.sys.list_bodies()[0].type, 2);

    w.sys.nail(0, 5, 5, -1, 0);
    w.step(30);
    EXPECT_EQ(w.sys.slots[0].nailed, 1);
}

TEST(PhysStep, FrozenAtTheWindowEdgeAndWokenBack) {
    // Nailed (static, speed 0) squares: the margin is 1 px.
    const struct {
        double left;  // the square spans [left, left + 10]
        bool frozen;
    } cases[] = {{245.5, true}, {244.5, false}, {0.5, true}, {1.5, false}};
    PhysWorld w;
    const int shape = w.square_shape(10);
    for (size_t i = 0; i < std::size(cases); ++i) {
        w.add_square(int(i), shape, cases[i].left, 100);
        w.sys.nail(int(i), 5, 5, -1, 0);
    }
    w.step();
    for (const auto& b : w.sys.list_bodies()) EXPECT_EQ(b.frozen, 1) << "chunks not built yet";
    w.build_terrain();
    auto bodies = w.sys.list_bodies();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(bodies[i].frozen, cases[i].frozen ? 1 : 0) << cases[i].left;
        EXPECT_EQ(bodies[i].active, cases[i].frozen ? 0 : 1) << cases[i].left;
    }

    w.x0 = 64;  // the window moves right: the first square is inside, on built chunks
    w.step();
    bodies = w.sys.list_bodies();
    EXPECT_EQ(bodies[0].frozen, 0);
    EXPECT_EQ(bodies[0].active, 1);
    EXPECT_EQ(bodies[0].awake, 1);
    EXPECT_EQ(bodies[2].frozen, 1);
}

TEST(PhysStep, ForcesBeforeTheWorldStep) {
    const struct {
        const char* what;
        bool water;
        double force_y;  // add_force this tick (mass 1)
        double dvy;      // velocity change of the tick, world units/s
    } cases[] = {
        {"air", false, 0.0, 12.0 / 60},
        {"pending force against gravity", false, -12.0, 0.0},
        {"liquid drag from rest", true, 0.0, 0.3 * 12.0 / 60},
    };
    for (const auto& c : cases) {
        PhysWorld w;
        if (c.water) w.fill_rows(0, 256, kWater);
        w.build_terrain();
        w.add_square(0, w.square_shape(10), 100, 100);
        w.step();
        w.sys.set_velocity(0, 0, 0, 0);
        w.sys.add_force(0, 0, c.force_y);
        w.step();
        EXPECT_NEAR(transform_of(w.sys, 0).vy, c.dvy, 1e-6) << c.what;  // dt is 1/60 in single precision
        EXPECT_EQ(w.sys.slots[0].pending_fy, 0.0) << c.what;
    }

    PhysWorld w;
    w.build_terrain();
    w.add_square(0, w.square_shape(10), 100, 100);
    w.step();
    w.sys.set_velocity(0, 0, 0, 0);
    w.sys.set_ai_force(0, 60, 0, 0);
    w.step();
    EXPECT_NEAR(transform_of(w.sys, 0).vx, 1.0, 1e-6);
    w.step(2);
    EXPECT_NEAR(transform_of(w.sys, 0).vx, 1.0, 1e-6);  // no longer applied
}

TEST(PhysStep, SettleStaticAfter600TicksWhenSlow) {
    for (const bool keeps_moving : {false, true}) {
        PhysWorld w;
        w.fill_rows(200, 256, kRock);
        w.add_square(0, w.square_shape(10), 100, 185);
        w.sys.set_body_flags(0, 0, 0, false, false, false, false);  // never asleep
        w.sys.set_settle_static(0, true);
        double dir = 1.0;
        const uint32_t last = keeps_moving ? 700 : 600;
        while (w.sys.tick < last) {
            if (keeps_moving && w.sys.tick > 16) {
                w.sys.set_velocity(0, 0.3 * dir, transform_of(w.sys, 0).vy / 6, 0);  // 18 px/s
                dir = -dir;
            }
            w.step();
        }
        EXPECT_EQ(w.sys.slots[0].is_static, 0) << keeps_moving;
        if (keeps_moving) continue;
        w.step();  // tick 601: more than 600 ticks after its birth at tick 0
        EXPECT_EQ(w.sys.slots[0].is_static, 1);
        EXPECT_EQ(w.sys.list_bodies()[0].type, 0);
    }
}

TEST(PhysStep, LandingHitAndImpulse) {
    PhysWorld w;
    w.fill_rows(200, 256, kRock);
    w.build_terrain();
    w.add_square(0, w.square_shape(10), 100, 150);
    int ticks = 0;
    while (w.sys.hits.empty() && ticks++ < 120) w.step();
    ASSERT_FALSE(w.sys.hits.empty());
    const phys::BodyHit& hit = w.sys.hits[0];
    EXPECT_EQ(hit.slot, 0);
    EXPECT_EQ(hit.other, -1);
    EXPECT_NEAR(hit.y, 200.0, 1.5);
    EXPECT_NEAR(hit.mass, 1.0, 1e-9);
    EXPECT_GT(hit.relative_speed, 0.5);  // about 1.3 px/frame after 40 px of fall
    EXPECT_NEAR(hit.point_speed, hit.relative_speed * 60, hit.relative_speed * 6);
    EXPECT_LT(std::abs(hit.vy), hit.relative_speed);  // the velocity after the step
    ASSERT_FALSE(w.sys.impulses.empty());
    EXPECT_EQ(w.sys.impulses[0].slot, 0);
    EXPECT_GT(w.sys.impulses[0].speed_change, 0.0);

    // Resting: the contact keeps its first point and gives no new hits.
    for (int i = 0; i < 120; ++i) {
        w.sys.hits.clear();
        w.step();
    }
    EXPECT_TRUE(w.sys.hits.empty());
}

TEST(PhysStep, HitListStopsAt8192) {
    PhysWorld w;
    w.build_terrain();
    const int shape = w.square_shape(10);
    for (int i = 0; i < 130; ++i) w.add_square(i, shape, 100, 100);  // 8385 new contacts
    w.step();
    EXPECT_EQ(w.sys.hits.size(), phys::PhysSystem::kMaxHits);
}

TEST(PhysStep, DiagnosticLines) {
    PhysWorld w;
    w.fill_rows(200, 256, kRock);
    w.build_terrain();
    w.sys.switches.phys_prof = true;
    w.sys.switches.nail_log = true;
    w.sys.switches.shape_area = true;
    w.sys.switches.contact_probe = true;

    testing::internal::CaptureStdout();
    const int shape = w.square_shape(10);
    w.add_square(0, shape, 100, 185);
    w.add_square(1, shape, 150, 150);
    w.sys.surface_nail(1, 5, 10, 0, 60, 0);
    w.step();
    const std::string first = testing::internal::GetCapturedStdout();
    const std::regex profile(
        "shape 10x10: 100 pixels, [0-9]+ polygons, area 100.00\n(   poly( \\([0-9.]+,[0-9.]+\\))+\n)+"
        "  create [0-9]+\\.[0-9]{2} ms\n"
        "  chunks 0\\.\\.3 x 0\\.\\.3, rebuilt 0, built 16, fixtures total [0-9]+, contacts [0-9]+\n"
        "  terrain [0-9]+\\.[0-9]{2} ms\n"
        "frame 17: surface nail of body 1 at \\(155\\.0, 160\\.0\\): anchor \\(155, 200\\)\n"
        "  pre [0-9]+\\.[0-9]{2} ms\n"
        "  rigid world step [0-9]+\\.[0-9]{2} ms\n"
        "  bodies: 1 dynamic, 1 active, 1 awake\n");
    EXPECT_TRUE(std::regex_match(first, profile)) << first;

    w.sys.switches.phys_prof = false;
    testing::internal::CaptureStdout();
    while (w.sys.tick < 60) w.step();
    const std::string probe = testing::internal::GetCapturedStdout();
    const std::regex probe_line(
        "contact probe 60: maximum body penetration 0\\.000 px, bodies -1 / -1, awake -1; "
        "terrain -?[0-9]+\\.[0-9]{3} px, body 0, material -?[0-9]+\n");
    EXPECT_TRUE(std::regex_match(probe, probe_line)) << probe;
}

}  // namespace
}  // namespace kr::test

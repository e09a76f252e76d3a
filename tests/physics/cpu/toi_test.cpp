// Time of impact: continuous collision against a thin wall, discarded events,
// distance and the TOI routines.
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

#include "physics/cpu/contacts.h"
#include "physics/cpu/distance.h"
#include "physics/cpu/island.h"
#include "world_builders.h"

namespace kerva::cpu {
namespace {

using namespace testing;

double fire_box_at_wall(bool continuous) {
    WorldToi w;
    w.continuous = continuous ? 1 : 0;
    add_box(w, BodyType::static_body, {5.0, 0.0}, 0.025, 3.0);
    const int box = add_box(w, BodyType::dynamic, {0.0, 0.0}, 0.1, 0.1);
    w.bodies[box].linear_velocity = {120.0, 0.0};
    for (int i = 0; i < 10; ++i) w.step(tick, {});
    return w.bodies[box].sweep.c.x;
}

TEST(CpuWorldToi, FastBoxStopsInFrontOfThinWallOnlyWithContinuousCollision) {
    const double stopped = fire_box_at_wall(true);
    // The centre would be at 5 - 0.025 - 0.1 = 4.875 with the bare shapes touching, and 0.02 is
    // allowance on top. The lower bound of 4.5 makes sure that the box really reached the wall.
    EXPECT_LT(stopped, 5.0 - 0.025 - 0.1 + 0.02);
    EXPECT_GT(stopped, 4.5);
    EXPECT_GT(fire_box_at_wall(false), 5.2);
}

TEST(CpuWorldToi, DiscardedEventRestoresBothSweepsBitForBit) {
    WorldToi w;
    const int wall = add_box(w, BodyType::static_body, {5.0, 0.0}, 0.025, 3.0);
    const int box = add_box(w, BodyType::dynamic, {0.0, 0.0}, 0.1, 0.1);
    // The discrete step moved the box through the wall.
    WorldBody& b = w.bodies[box];
    // Only the end of the sweep is moved. Its start stays at x = 0, so the path still crosses the
    // wall at x = 5.
    b.sweep.c = {8.0, 0.0};
    b.sweep.a = 0.3;
    b.sync_transform();
    // Passing both the start and the end transform makes the proxy cover the whole path. A box
    // around x = 8 alone would not meet the wall, and no contact would be found.
    w.synchronize_fixture(b.fixture_list[0], sweep_transform(b.sweep, SweepEnd::start), b.transform);
    find_new_contacts(w, {});
    ASSERT_EQ(w.contact_list.size(), 1u);

    const BodySweep box_before = w.bodies[box].sweep;
    const BodySweep wall_before = w.bodies[wall].sweep;
    const Xform box_xf_before = w.bodies[box].transform;
    WorldToiHooks hooks = contact_world_hooks(false, {});
    hooks.contact_hook = [](WorldToi& world, int c) {
        update_contact(world, c, {});
        world.contacts[c].enabled = 0;  // as an owner's pre-solve would
    };
    hooks.island_hook = [](WorldToi&, const ToiIsland&) { FAIL() << "discarded event was solved"; };
    const ToiStats stats = w.solve_toi(tick, 6, hooks);
    EXPECT_EQ(stats.discarded, 1);
    EXPECT_EQ(stats.status, 0);
    // The comparison is of raw bytes, so restoring a value by recomputing it with a rounding error
    // would fail.
    EXPECT_EQ(std::memcmp(&w.bodies[box].sweep, &box_before, sizeof(BodySweep)), 0);
    EXPECT_EQ(std::memcmp(&w.bodies[wall].sweep, &wall_before, sizeof(BodySweep)), 0);
    EXPECT_EQ(std::memcmp(&w.bodies[box].transform, &box_xf_before, sizeof(Xform)), 0);
}

// The same pair goes from refused to accepted once one of the two bodies is a bullet. The last two
// calls show that a count of 9 or a set third argument rules it out again.
TEST(CpuWorldToi, TwoDynamicBodiesNeedABulletForAnEvent) {
    WorldBody a, b;
    a.type = b.type = BodyType::dynamic;
    a.awake = b.awake = 1;
    EXPECT_FALSE(toi_candidate(true, 0, false, false, a, b));
    a.bullet = 1;
    EXPECT_TRUE(toi_candidate(true, 0, false, false, a, b));
    EXPECT_FALSE(toi_candidate(true, 9, false, false, a, b));
    EXPECT_FALSE(toi_candidate(true, 0, true, false, a, b));
}

TEST(CpuWorldToi, RoutinesAndTheirLimits) {
    // The expected number is 0.005 rounded to float and widened to double, so the comparison can
    // be exact.
    EXPECT_EQ(toi_target(0.005, 0.005), 0.004999999888241291);

    const DistanceProxy point{{{0, 0}}, 1, 0.0};
    BodySweep still;
    BodySweep turning;
    // compute_toi changes the sweeps it is given: it takes whole turns off the start angle and the
    // same amount off the end angle. Three turns plus 1 becomes 1, and the end stays 0.5 ahead at
    // 1.5.
    turning.a0 = 3 * 6.28318530718 + 1.0;
    turning.a = turning.a0 + 0.5;
    const ToiResult touching = compute_toi(point, still, point, turning, 1.0);
    EXPECT_EQ(touching.state, ToiState::overlapped);
    EXPECT_NEAR(turning.a0, 1.0, 1e-9);
    EXPECT_NEAR(turning.a, 1.5, 1e-9);

    const DistanceProxy box{box_piece(0.5, 0.5).vertices, 4, 0.0};
    BodySweep left, right;
    right.c0 = right.c = {3.0, 0.0};
    EXPECT_EQ(compute_toi(box, left, box, right, 1.0).state, ToiState::separated);
    right.c = {-3.0, 0.0};
    const ToiResult hit = compute_toi(box, left, box, right, 1.0);
    EXPECT_EQ(hit.state, ToiState::touching);
    // The faces start 3 - 0.5 - 0.5 = 2 apart and the right box travels 6 units. Contact is
    // reported with a gap of 0.005 left, at about t = 0.3325.
    EXPECT_NEAR(hit.t, (2.0 - 0.005) / 6.0, 0.002);
}

TEST(CpuWorldDistance, ClosestPointsAndCache) {
    const DistanceProxy a{box_piece(0.5, 0.5).vertices, 4, 0.1};
    const DistanceProxy b{{{3, 0}}, 1, 0.2};
    SimplexCache cache;
    // The box's side is at x = 0.5 and the point at 3, which gives 2.5. With radii the distance
    // shrinks by 0.1 + 0.2 to 2.2, and the closest point moves out to 0.5 + 0.1 = 0.6.
    const DistanceResult plain = compute_distance(a, Xform{}, b, Xform{}, cache, false);
    EXPECT_NEAR(plain.distance, 2.5, 1e-12);
    const DistanceResult radii = compute_distance(a, Xform{}, b, Xform{}, cache, true);
    EXPECT_NEAR(radii.distance, 2.2, 1e-12);
    EXPECT_NEAR(radii.point_a.x, 0.6, 1e-12);

    const DistanceProxy same{{{0, 0}}, 1, 0.0};
    SimplexCache fresh;
    // Coincident points give no direction between them, and the result must still be an exact zero
    // with equal points.
    const DistanceResult zero = compute_distance(same, Xform{}, same, Xform{}, fresh, false);
    EXPECT_EQ(zero.distance, 0.0);
    EXPECT_TRUE(zero.point_a == zero.point_b);

    // The radii 5.0 and 0.2 exceed the 3 units between the cores. The distance is then 0 rather
    // than negative, and the reported point is halfway between the cores at x = 1.5.
    const DistanceProxy big{{{0, 0}}, 1, 5.0};
    SimplexCache c2;
    const DistanceResult overlapped = compute_distance(big, Xform{}, b, Xform{}, c2, true);
    EXPECT_EQ(overlapped.distance, 0.0);
    EXPECT_NEAR(overlapped.point_a.x, 1.5, 1e-12);
    EXPECT_TRUE(pieces_overlap(big, Xform{}, b, Xform{}));
}

}  // namespace
}  // namespace kerva::cpu

// World step: free fall, the speed caps, resting and sleeping, dt 0, the lock.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "physics/cpu/contact_solver.h"
#include "physics/cpu/world.h"
#include "world_builders.h"

namespace kerva::cpu {
namespace {

using namespace testing;

TEST(CpuWorldStep, FreeBodyFallsAndIsHeldByTheTravelCap) {
    WorldToi w = game_world();
    const int body = add_box(w, BodyType::dynamic, {0.0, 0.0}, 0.5, 0.5);
    for (int i = 0; i < 60; ++i) w.step(tick, {});
    // Velocity is updated before position, so step k moves the body by 12k / 3600. Over 60 steps
    // that sums to 12 x 1830 / 3600 = 6.1. The small excess comes from tick, which is a float
    // slightly above 1/60.
    EXPECT_NEAR(w.bodies[body].sweep.c.y, 6.1000006, 1e-6);
    EXPECT_NEAR(w.bodies[body].linear_velocity.y, 12.0000006, 1e-6);
    EXPECT_EQ(w.bodies[body].sweep.c.x, 0.0);

    // 700 steps of free fall would reach 140 units per second. Travel is held to 2 units a step,
    // so the speed stops growing at 2 / tick.
    for (int i = 60; i < 700; ++i) w.step(tick, {});
    const double speed = length(w.bodies[body].linear_velocity);
    EXPECT_NEAR(speed, 2.0 / tick, 1e-6);  // about 120 units per second
    EXPECT_LT(speed, 250.0);
}

struct RestResult {
    double speed;
    double separation;
    bool awake;
};

// The ground's upper side is at y = -0.5 and the box's lower side starts at -2.5, so it falls 2
// units and has the rest of the 300 steps to settle.
RestResult drop_box_on_ground(bool sleeping) {
    WorldToi w = game_world();
    w.allow_sleeping = sleeping ? 1 : 0;
    add_box(w, BodyType::static_body, {0.0, 0.0}, 10.0, 0.5);
    const int box = add_box(w, BodyType::dynamic, {0.0, -3.0}, 0.5, 0.5);
    for (int i = 0; i < 300; ++i) w.step(tick, {});
    const WorldBody& b = w.bodies[box];
    EXPECT_EQ(w.contact_list.size(), 1u);
    const WorldContact& c = w.contacts[w.contact_list[0]];
    // Starting at 1.0 makes a contact without points fail the callers' check for a separation of
    // at most 0.
    double separation = 1.0;
    for (int i = 0; i < c.manifold.point_count; ++i) {
        const Xform& xa = w.bodies[w.fixtures[c.fixture_a].body].transform;
        const Xform& xb = w.bodies[w.fixtures[c.fixture_b].body].transform;
        // Both skins are passed in, so the separation is measured between the skins and not
        // between the bare corners. The smallest one, the deepest point, is kept.
        const PositionPoint p = contact_position_point(c.manifold, i, skin, skin, xa, xb);
        separation = std::min(separation, p.separation);
    }
    return {length(b.linear_velocity), separation, b.awake != 0};
}

// A resting box keeps a slight overlap of the skins, so the separation must lie between -0.015 and
// 0. Both runs must come to rest equally well, and only the sleep flag may differ.
TEST(CpuWorldStep, BoxComesToRestOnGroundAndSleepsOnlyWhenAllowed) {
    const RestResult slept = drop_box_on_ground(true);
    EXPECT_LT(slept.speed, 0.01);
    EXPECT_GE(slept.separation, -0.015);
    EXPECT_LE(slept.separation, 0.0);
    EXPECT_FALSE(slept.awake);

    const RestResult awake = drop_box_on_ground(false);
    EXPECT_LT(awake.speed, 0.01);
    EXPECT_GE(awake.separation, -0.015);
    EXPECT_LE(awake.separation, 0.0);
    EXPECT_TRUE(awake.awake);
}

// The lower box may sleep on its own account, but it touches the upper one and so shares its
// island. An island sleeps as a whole or not at all.
TEST(CpuWorldStep, BodyThatMayNotSleepKeepsItsIslandAwake) {
    WorldToi w = game_world();
    add_box(w, BodyType::static_body, {0.0, 0.0}, 10.0, 0.5);
    const int a = add_box(w, BodyType::dynamic, {0.0, -1.0}, 0.5, 0.5);
    const int b = add_box(w, BodyType::dynamic, {0.0, -2.0}, 0.5, 0.5);
    w.bodies[b].allow_sleep = 0;
    for (int i = 0; i < 300; ++i) w.step(tick, {});
    EXPECT_TRUE(w.bodies[a].awake);
    EXPECT_TRUE(w.bodies[b].awake);
}

TEST(CpuWorldStep, ZeroTimeStepUpdatesContactsButMovesNothing) {
    WorldToi w = game_world();
    add_box(w, BodyType::static_body, {0.0, 0.0}, 10.0, 0.5);
    // The box overlaps the ground by 0.01, so a contact can begin without any motion. Its velocity
    // is set to non-zero so that any integration would show in the exact position checks below.
    const int box = add_box(w, BodyType::dynamic, {0.0, -0.99}, 0.5, 0.5);
    w.bodies[box].linear_velocity = {3.0, 1.0};
    int begins = 0;
    ContactListeners listeners;
    listeners.touch_begin = [&](WorldToi&, int) { ++begins; };
    const StepStats stats = w.step(0.0, listeners);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(stats.islands, 0);
    EXPECT_EQ(stats.toi.computations, 0);
    EXPECT_EQ(w.bodies[box].sweep.c.x, 0.0);
    EXPECT_EQ(w.bodies[box].sweep.c.y, -0.99);
    // A step of 0 has no inverse, and 0 is stored in its place.
    EXPECT_EQ(w.inv_dt0, 0.0);
}

TEST(CpuWorldStep, SteppingFromAListenerThrowsAndRefusesMutations) {
    WorldToi w = game_world();
    add_box(w, BodyType::static_body, {0.0, 0.0}, 10.0, 0.5);
    const int box = add_box(w, BodyType::dynamic, {0.0, -0.99}, 0.5, 0.5);
    std::string message;
    int refused = 0;
    ContactListeners listeners;
    // The listener runs in the middle of the outer step, while the world is locked. A nested step
    // throws, whereas the other calls report refusal through their return values.
    listeners.touch_begin = [&](WorldToi& world, int) {
        try {
            world.step(tick, {});
        } catch (const std::invalid_argument& e) {
            message = e.what();
        }
        // Each comparison adds 0 or 1, so the five refused calls add up to 5. They come after the
        // nested step on purpose: if its exception released the outer lock, they would go through
        // and the count would fall short.
        refused += world.create_body(BodyDef{}) == -1;
        refused += !world.destroy_body(box, {});
        refused += !world.set_transform(box, 0, 0, 0);
        refused += !world.set_body_type(box, BodyType::static_body, {});
        JointDef weld;
        weld.kind = JointKind::weld;
        weld.body_a = 0;
        weld.body_b = box;
        refused += world.create_joint(weld, false) == -1;
    };
    w.step(tick, listeners);
    EXPECT_EQ(message, "world already locked");
    EXPECT_EQ(refused, 5);
    // The lock must be gone once the outer step has returned.
    EXPECT_FALSE(w.locked);
}

TEST(CpuWorldStep, BadTimeStepsAreRefusedBeforeAnythingChanges) {
    // Not a number, infinity and a negative step are each tried on a new world, so one refusal
    // cannot hide the effect of another.
    for (const double dt : {std::nan(""), std::numeric_limits<double>::infinity(), -tick}) {
        WorldToi w = game_world();
        const int box = add_box(w, BodyType::dynamic, {0.0, 0.0}, 0.5, 0.5);
        try {
            w.step(dt, {});
            ADD_FAILURE() << "no exception for dt " << dt;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "unsupported world timestep");
        }
        // The exception comes before the lock is taken. Otherwise the world would stay locked and
        // refuse every later change.
        EXPECT_FALSE(w.locked);
        EXPECT_EQ(w.new_fixture, 1);
        EXPECT_EQ(w.bodies[box].sweep.c.y, 0.0);
    }
}

TEST(CpuWorldStep, StackOfBoxesSettles) {
    WorldToi w = game_world();
    add_box(w, BodyType::static_body, {0.0, 0.0}, 10.0, 0.5);
    std::vector<int> boxes;
    // The boxes start exactly 1.0 apart, so their skins overlap by 0.02 and the solver has to push
    // the stack apart before it can sleep.
    for (int i = 0; i < 5; ++i) boxes.push_back(add_box(w, BodyType::dynamic, {0.0, -1.0 - 1.0 * i}, 0.5, 0.5));
    for (int i = 0; i < 600; ++i) w.step(tick, {});
    // Each box rests on the one below at the skins' distance less the slop.
    const double spacing = 1.0 + 2.0 * skin - 0.005;
    // The first box is measured from the ground's upper side and not from a centre, so half a box
    // is taken off: 1.015 - 0.5 = 0.515. The others are measured from centre to centre at 1.015.
    double below = -0.5;
    for (int i = 0; i < 5; ++i) {
        const Vec2 c = w.bodies[boxes[i]].sweep.c;
        EXPECT_NEAR(c.x, 0.0, 0.01);
        EXPECT_NEAR(below - c.y, spacing - (i == 0 ? 0.5 : 0.0), 0.01) << "box " << i;
        below = c.y;
        EXPECT_FALSE(w.bodies[boxes[i]].awake);
    }
}

// A force counts for one step only. Left in place, it would speed the body up again on the next
// step.
TEST(CpuWorldStep, ForcesAreClearedAfterEachStep) {
    WorldToi w;
    const int body = add_box(w, BodyType::dynamic, {0.0, 0.0}, 0.5, 0.5);
    w.bodies[body].force = {1.0, 0.0};
    w.step(tick, {});
    EXPECT_GT(w.bodies[body].linear_velocity.x, 0.0);
    EXPECT_EQ(w.bodies[body].force.x, 0.0);
}

}  // namespace
}  // namespace kerva::cpu

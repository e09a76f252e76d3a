// Bodies and their mass data; slot reuse; type changes; activation.
#include <gtest/gtest.h>

#include "world_builders.h"

namespace kerva::cpu {
namespace {

using namespace testing;

// Covers how fixtures set a body's mass. The edge has no area and so adds no mass, and the dynamic
// body then has mass 1 and no rotational inertia instead of a zero mass that could not be
// inverted.
TEST(CpuWorldMass, DefaultsFixedRotationAndRefusedSliver) {
    WorldToi w;
    const int bare = add_body(w, BodyType::dynamic, {1, 2});
    FixturePiece edge;
    edge.vertices = {{0, 0}, {1, 0}};
    add_fixture(w, bare, edge);
    EXPECT_EQ(w.bodies[bare].inv_mass, 1.0);
    EXPECT_EQ(w.bodies[bare].inv_inertia, 0.0);
    EXPECT_EQ(w.bodies[bare].sweep.local_centre.x, 0.0);

    // A 1 x 1 box at density 2 weighs 2, so the inverse mass is 0.5.
    const int box = add_box(w, BodyType::dynamic, {0, 0}, 0.5, 0.5, 2.0);
    EXPECT_NEAR(w.bodies[box].inv_mass, 0.5, 1e-12);
    EXPECT_NEAR(w.bodies[box].inv_inertia, 3.0, 1e-6);  // I = m (w² + h²) / 12 = 1/3

    WorldToi fixed;
    BodyDef d;
    d.type = BodyType::dynamic;
    d.fixed_rotation = 1;
    const int f = fixed.create_body(d);
    add_fixture(fixed, f, box_piece(0.5, 0.5));
    EXPECT_EQ(fixed.bodies[f].inv_inertia, 0.0);

    // The triangle's area is 1e-9 / 2 = 5e-10. Such a fixture is refused with -1, and the refusal
    // must leave both the fixture list and the mass as they were.
    FixturePiece sliver;
    sliver.vertices = {{0, 0}, {1, 0}, {2, 1e-9}};
    const double before = w.bodies[box].inv_mass;
    EXPECT_EQ(add_fixture(w, box, sliver, 1.0), -1);
    EXPECT_EQ(w.bodies[box].fixture_list.size(), 1u);
    EXPECT_EQ(w.bodies[box].inv_mass, before);
}

// The box moves the centre of mass from the origin to (1, 0). The body turns at 2 about its old
// centre, so the new centre has to take over the velocity which that point already had, (0, 2).
TEST(CpuWorldMass, MovingTheCentreKeepsTheMaterialPointMoving) {
    WorldToi w;
    const int body = add_body(w, BodyType::dynamic, {0, 0});
    w.bodies[body].angular_velocity = 2.0;
    add_fixture(w, body, box_piece(0.5, 0.5, {1.0, 0.0}));
    EXPECT_NEAR(w.bodies[body].sweep.c.x, 1.0, 1e-12);
    EXPECT_NEAR(w.bodies[body].linear_velocity.y, 2.0, 1e-12);  // w x (1, 0)
}

// Slot 3 is freed first and slot 7 second, so 7 is handed out before 3. A new body also goes to
// the front of body_order. Destroying an index that is already free returns false.
TEST(CpuWorldMass, SlotsAreReusedLastInFirstOut) {
    WorldToi w;
    for (int i = 0; i < 8; ++i) add_body(w, BodyType::dynamic, {double(i), 0});
    w.destroy_body(3, {});
    w.destroy_body(7, {});
    EXPECT_EQ(add_body(w, BodyType::dynamic, {}), 7);
    EXPECT_EQ(w.body_order.front(), 7);
    EXPECT_EQ(add_body(w, BodyType::dynamic, {}), 3);
    EXPECT_TRUE(w.destroy_body(2, {}));
    EXPECT_FALSE(w.destroy_body(2, {}));
}

TEST(CpuWorldMass, TypeChangesAndActivation) {
    WorldToi w = game_world();
    const int body = add_box(w, BodyType::dynamic, {0, 0}, 0.5, 0.5);
    w.bodies[body].linear_velocity = {1, 1};
    // Setting the type a body already has succeeds and keeps its velocity, while a change to
    // static clears both velocity and inverse mass.
    EXPECT_TRUE(w.set_body_type(body, BodyType::dynamic, {}));
    EXPECT_EQ(w.bodies[body].linear_velocity.x, 1.0);
    EXPECT_TRUE(w.set_body_type(body, BodyType::static_body, {}));
    EXPECT_EQ(w.bodies[body].linear_velocity.x, 0.0);
    EXPECT_EQ(w.bodies[body].inv_mass, 0.0);
    EXPECT_TRUE(w.set_body_type(body, BodyType::dynamic, {}));

    // Deactivating a body without contacts needs no handler; an inactive
    // body does not fall and has no proxies.
    w.set_body_active(body, false, {});
    EXPECT_TRUE(w.fixtures[w.bodies[body].fixture_list[0]].proxies.empty());
    // An inactive body can still be placed by hand, here at y = 1. The next step must leave it
    // exactly there.
    EXPECT_TRUE(w.set_transform(body, 0.0, 1.0, 0.0));
    w.step(tick, {});
    EXPECT_EQ(w.bodies[body].sweep.c.y, 1.0);
    w.set_body_active(body, true, {});
    w.step(tick, {});
    // Gravity in game_world points to positive y, so falling makes y larger.
    EXPECT_GT(w.bodies[body].sweep.c.y, 1.0);
}

}  // namespace
}  // namespace kerva::cpu

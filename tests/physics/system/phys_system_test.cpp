// PhysSystem's slots, shapes and joints, and the operations and queries on
// slots, over a small world (no cells unless a case adds them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "physics/system/phys_world_fixture.h"

namespace kr::test {
namespace {

using phys::BodyTransform;

// The alive flag is tested because the array's size does not tell how many bodies still exist.
// Static bodies are left out of the count.
int live_world_bodies(const phys::PhysSystem& sys) {
    int n = 0;
    for (const auto& b : sys.world().bodies) n += b.alive && b.type != kerva::cpu::BodyType::static_body;
    return n;
}

TEST(PhysSystem, SetBodyGrowsSlotsAndMakesOnlyThatSlotLive) {
    PhysWorld w;
    // Naming slot 10 in an empty list also creates slots 0 to 9 as fillers, which must not count
    // as live.
    w.sys.set_body(10, 0, 0, 0, 50, 50);
    ASSERT_EQ(w.sys.slots.size(), 11u);
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(w.sys.slots[i].live, i == 10 ? 1 : 0) << i;
    EXPECT_EQ(w.sys.slots[10].body, -1);  // made by the next step
}

TEST(PhysSystem, SetBodyAgainDestroysTheWorldBodyAndResetsTheSlot) {
    PhysWorld w;
    const int shape = w.square_shape(10);
    w.add_square(0, shape, 100, 100);
    w.step();
    ASSERT_GE(w.sys.slots[0].body, 0);
    // These calls move the slot away from its defaults, so the checks below can tell a real reset
    // from values that were never changed.
    w.sys.set_friction_restitution(0, 0.9, 0.5);
    w.sys.set_bullet(0, true);
    w.sys.nail(0, 1, 2, 3, 4);

    // Reusing a live slot removes its world body at once, without waiting for a step, along with
    // its entry in body_slot. The replacement body only appears in the next step.
    w.sys.set_body(0, shape, 0, 0, 120, 100);
    const phys::BodySlot& s = w.sys.slots[0];
    EXPECT_EQ(s.body, -1);
    EXPECT_EQ(live_world_bodies(w.sys), 0);
    EXPECT_TRUE(w.sys.body_slot.empty());
    EXPECT_EQ(s.friction, 0.3);
    EXPECT_EQ(s.restitution, 0.2);
    EXPECT_EQ(s.bullet, 0);
    EXPECT_EQ(s.nailed, 0);
    EXPECT_EQ(s.nail_hold_radius, 6.0);
    EXPECT_EQ(s.start_x, 120.0);
    // One step has run, so the reused slot is born at tick 1 and does not inherit the first body's
    // tick 0.
    EXPECT_EQ(s.conversion.born_tick, 1);
    w.step();
    EXPECT_EQ(live_world_bodies(w.sys), 1);
}

TEST(PhysSystem, SlotWaitsForItsShapeAndDiesOnAnEmptyOne) {
    PhysWorld w;
    // A slot may name a shape id before that shape exists. It stays live without a body, and each
    // step can try again.
    w.add_square(0, 0, 100, 100);  // shape 0 not stored yet
    w.step();
    EXPECT_EQ(w.sys.slots[0].body, -1);
    EXPECT_EQ(w.sys.slots[0].live, 1);
    // The first stored shape gets id 0, the one the slot is waiting for.
    w.square_shape(8);
    w.step();
    EXPECT_GE(w.sys.slots[0].body, 0);

    RigidShape empty;
    empty.width = empty.height = 4;
    // Sixteen clear cells: the shape is stored but has no solid pixel. Waiting could not help, so
    // the slot is dropped, unlike the one whose shape was missing.
    empty.mask.assign(16, 0);
    const int none = w.sys.add_shape(empty, -1);
    w.add_square(1, none, 100, 100);
    w.step();
    EXPECT_EQ(w.sys.slots[1].live, 0);
    EXPECT_EQ(w.sys.slots[1].body, -1);
}

TEST(PhysSystem, AddShapeReplacesInRangeAndAppendsPastTheEnd) {
    PhysWorld w;
    EXPECT_EQ(w.square_shape(4), 0);
    EXPECT_EQ(w.square_shape(6), 1);
    const std::vector<uint32_t> argb(64, 0xFF000000u);
    const auto shape = make_rigid_shape(argb.data(), 8, 8);
    // The requested 7 is not honoured. Two shapes are stored, so the new one becomes 2, and
    // callers must use the returned id.
    EXPECT_EQ(w.sys.add_shape(*shape, 7), 2);  // past the end: the next free id
    EXPECT_EQ(w.sys.add_shape(*shape, 0), 0);  // in range: replaced
    ASSERT_EQ(w.sys.shapes.size(), 3u);
    // Shape 0 was 4 x 4; bounds of 8 and a centroid of 4 show that the replacement also refreshed
    // the derived values.
    const phys::PhysShape& s = w.sys.shapes[0];
    EXPECT_EQ(s.min_x, 0.0);
    EXPECT_EQ(s.max_x, 8.0);
    EXPECT_EQ(s.max_y, 8.0);
    EXPECT_DOUBLE_EQ(s.centroid_x, 4.0);
}

TEST(PhysSystem, JointOfSlotsMadeInOneTickIsCreatedInThatStep) {
    PhysWorld w;
    const int shape = w.square_shape(10);
    w.add_square(0, shape, 100, 100);
    w.add_square(1, shape, 100, 110);
    // A refused request must leave nothing behind, since the next call uses the same joint id 7.
    EXPECT_FALSE(w.sys.add_joint(0, 5, 5, 10, 0, 1, 7));  // other slot not live
    EXPECT_TRUE(w.sys.add_joint(0, 1, 5, 10, 0, 1, 7));
    w.step();
    // The request waits on slot 0 until both bodies exist. The step makes the bodies, then the
    // joint, and clears the request.
    EXPECT_TRUE(w.sys.slots[0].joints.empty());
    ASSERT_EQ(w.sys.joint_index.count(7), 1u);
    const auto& joint = w.sys.world().joints[size_t(w.sys.joint_index.at(7))];
    EXPECT_TRUE(joint.alive);
    EXPECT_EQ(joint.def.kind, kerva::cpu::JointKind::revolute);
    EXPECT_DOUBLE_EQ(joint.def.local_anchor_a.y, 1.0);  // (10 - pivot 0) / 10
    // The anchor (5, 10) on slot 0 is the world pixel (105, 110). Slot 1 starts at (100, 110), so
    // there it is 5 px across, or 0.5 world units.
    EXPECT_DOUBLE_EQ(joint.def.local_anchor_b.x, 0.5);
    // Setting a speed also switches the motor on. The joint variable is a reference into the
    // world's array, so it shows the change directly.
    EXPECT_TRUE(w.sys.set_motor_speed(7, 2.0));
    EXPECT_TRUE(joint.def.motor_enabled);
    EXPECT_FALSE(w.sys.set_motor_speed(8, 2.0));
    EXPECT_TRUE(w.sys.set_motor_max_torque(7, 5.0));

    // Removing the joint also retires its id, so a later motor call with 7 reports failure.
    w.sys.remove_joints_in_rect(90, 90, 110, 110);  // slot 0's origin is (100, ~100)
    EXPECT_FALSE(joint.alive);
    EXPECT_FALSE(w.sys.set_motor_speed(7, 1.0));
}

TEST(PhysSystem, AllSinkMakesNewSlotsSinkThroughPowder) {
    PhysWorld w;
    w.sys.switches.all_sink = true;
    const int shape = w.square_shape(10);
    w.add_square(0, shape, 100, 100);
    w.step();
    EXPECT_EQ(w.sys.slots[0].sink, 1);
    const auto& body = w.sys.world().bodies[size_t(w.sys.slots[0].body)];
    // 0xFFFB is 0xFFFF without bit 0x0004, so these fixtures no longer collide with that one
    // category.
    for (const int f : body.fixture_list) EXPECT_EQ(w.sys.world().fixtures[size_t(f)].mask_bits, 0xFFFB);
    // Takes effect on the existing fixtures without another step.
    w.sys.set_sink(0, false);
    for (const int f : body.fixture_list) EXPECT_EQ(w.sys.world().fixtures[size_t(f)].mask_bits, 0xFFFF);
}

TEST(PhysSystem, CollisionGroupFromValue) {
    PhysWorld w;
    const int shape = w.square_shape(10);
    w.add_square(0, shape, 100, 100);
    w.step();
    // The fraction is dropped, the rest is taken modulo 30000, and the group is minus that minus
    // one: 30001 gives 1 and so -2, and 2.7 gives 2 and so -3. Zero and negative values mean no
    // group.
    const struct {
        double value;
        int group;
    } cases[] = {{1, -2}, {30001, -2}, {2.7, -3}, {29999, -30000}, {0, 0}, {-4, 0}};
    for (const auto& c : cases) {
        w.sys.set_collision_group(0, c.value);
        EXPECT_EQ(w.sys.slots[0].group, c.group) << c.value;
        const auto& body = w.sys.world().bodies[size_t(w.sys.slots[0].body)];
        // The same body is used for all cases, so the zero cases at the end also show that an
        // earlier group is cleared from the fixtures.
        for (const int f : body.fixture_list) EXPECT_EQ(w.sys.world().fixtures[size_t(f)].group, c.group) << c.value;
    }
}

TEST(PhysSystem, SettingsBeforeTheBodyWaitForIt) {
    PhysWorld w;
    w.build_terrain();
    const int shape = w.square_shape(10);
    w.add_square(0, shape, 100, 100);
    // With no world body yet, the velocity is stored as the start velocity, in pixels per frame.
    w.sys.set_velocity(0, 1.5, -0.5, 0.02);
    EXPECT_EQ(w.sys.slots[0].start_vx, 1.5);
    EXPECT_EQ(w.sys.slots[0].body, -1);

    // Level 1 changes nothing; level 2 moves the start so that the centroid
    // lands on the position and keeps the start angle.
    const phys::BodySlot before = w.sys.slots[0];
    w.sys.set_body_transform(0, {30, 40, 1.0, 60, 60, 6}, 1);
    EXPECT_EQ(w.sys.slots[0].start_x, before.start_x);
    EXPECT_EQ(w.sys.slots[0].start_y, before.start_y);
    EXPECT_EQ(w.sys.slots[0].start_angle, 0.0);
    EXPECT_EQ(w.sys.slots[0].start_vx, 1.5);
    w.sys.set_body_transform(0, {30, 40, 1.0, 60, 60, 6}, 2);
    // 30 world units are 300 px for the centroid, less its 5 px offset inside the shape gives 295;
    // likewise 400 - 5 = 395 for y.
    EXPECT_DOUBLE_EQ(w.sys.slots[0].start_x, 295.0);
    EXPECT_DOUBLE_EQ(w.sys.slots[0].start_y, 395.0);
    EXPECT_EQ(w.sys.slots[0].start_angle, 0.0);
    // The transform's 60 units/s would be 10 px/frame, but at this level the stored velocity
    // stays.
    EXPECT_EQ(w.sys.slots[0].start_vx, 1.5);

    // Puts the centroid at pixel (100, 100) well inside the window, so that the new body moves in
    // its first step.
    w.sys.set_body_transform(0, {10, 10, 0.0, 0, 0, 0}, 2);
    w.step();
    const phys::BodyState st = w.sys.body_state(0);
    ASSERT_TRUE(st.valid);
    EXPECT_NEAR(st.vx, 1.5, 1e-9);
    EXPECT_NEAR(st.x, 100.0 + 1.5, 0.05);  // centroid at 100, one frame at 1.5 px/frame
}

TEST(PhysSystem, BodyTransformOfAWorldBody) {
    PhysWorld w;
    w.build_terrain();
    const int shape = w.square_shape(10);
    w.add_square(0, shape, 100, 100);
    w.step();
    BodyTransform t;
    ASSERT_TRUE(w.sys.get_body_transform(0, t));
    // Level 6 on an existing body replaces position, angle and velocity at once. The values are
    // read back without a step, so gravity cannot blur them.
    w.sys.set_body_transform(0, {20, 15, 0.5, 3, -6, 2}, 6);
    BodyTransform now;
    ASSERT_TRUE(w.sys.get_body_transform(0, now));
    EXPECT_NEAR(now.x, 20.0, 1e-12);
    EXPECT_NEAR(now.y, 15.0, 1e-12);
    EXPECT_NEAR(now.angle, 0.5, 1e-12);
    EXPECT_EQ(now.vx, 3.0);
    EXPECT_EQ(now.omega, 2.0);
    const phys::BodyState st = w.sys.body_state(0);
    EXPECT_NEAR(st.x, 200.0, 1e-9);  // the centroid is the centre of mass here
    // -6 units/s times 10 px per unit over 60 frames per second is -1 px/frame.
    EXPECT_NEAR(st.vy, -1.0, 1e-12);
    EXPECT_FALSE(w.sys.get_body_transform(3, t));
    EXPECT_FALSE(w.sys.body_state(-1).valid);
}

TEST(PhysSystem, RadialImpulseSkipsNailedBodiesAndPushesACentredBodyUp) {
    PhysWorld w;
    const int shape = w.square_shape(10);
    w.add_square(0, shape, 95, 93);  // centre (100, 98)
    // About 55 px from the blast and so inside its radius of 80; only the nail can explain why
    // this body does not move.
    w.add_square(1, shape, 150, 93);
    w.sys.nail(1, 5, 5, -1, 0);
    // The bodies must exist before the impulse. The blast centre is then taken from the transform
    // read after this step and not from the start position.
    w.step();
    BodyTransform free_before, nailed_before;
    w.sys.get_body_transform(0, free_before);
    w.sys.get_body_transform(1, nailed_before);

    // The blast centre counts 2 px lower: (c.x, c.y - 2) hits body 0 dead centre.
    const double cx = free_before.x * 10, cy = free_before.y * 10 - 2;
    w.sys.radial_impulse(cx, cy, 80, 4.0);
    BodyTransform free_after, nailed_after;
    w.sys.get_body_transform(0, free_after);
    w.sys.get_body_transform(1, nailed_after);
    EXPECT_NEAR(free_after.vx, free_before.vx, 1e-12);
    EXPECT_LT(free_after.vy, free_before.vy - 1.0);
    // Even a push through the centre leaves a spin, here a negative one.
    EXPECT_LT(free_after.omega, 0.0);
    // Exact equality, because a nailed body must be skipped and not merely pushed weakly.
    EXPECT_EQ(nailed_after.vx, nailed_before.vx);
    EXPECT_EQ(nailed_after.vy, nailed_before.vy);
}

TEST(PhysSystem, BodiesToConvertOnlyAfterTheViewMovedFar) {
    PhysWorld w;
    const int shape = w.square_shape(10);
    w.add_square(0, shape, 100, 100);
    w.add_square(1, shape, 3000, 100);
    w.sys.set_sleep_conversion(0, kRock, true, kRock);
    w.sys.set_sleep_conversion(1, kRock, true, kRock);
    w.step();
    w.step();  // both frozen outside the built chunks; awake when they froze

    // View centre (2512, 388): slot 0 is 2400 px away, slot 1 about 530.
    const std::vector<int> first = w.sys.bodies_to_convert(2000, 100, 1024, 576);
    // Only the far slot is returned; slot 1 has the same settings and differs just in its distance
    // from the view.
    EXPECT_EQ(first, std::vector<int>({0}));
    // The same view again: the centre has not moved, so nothing is reported.
    EXPECT_TRUE(w.sys.bodies_to_convert(2000, 100, 1024, 576).empty());
    EXPECT_TRUE(w.sys.bodies_to_convert(2400, 100, 1024, 576).empty());  // 400 px from the last centre
}

TEST(PhysSystem, QueriesOutsideTheSlots) {
    PhysWorld w;
    // Reading past the last slot gives a block of defaults and neither fails nor creates a slot.
    const phys::ConversionBlock past_end = w.sys.get_conversion(4);
    EXPECT_EQ(past_end.material, -1);
    EXPECT_EQ(past_end.conversion_target, -1);
    EXPECT_EQ(past_end.sleep_convert, 0);
    EXPECT_EQ(w.sys.body_mass(4), 0.0);
    double a = 0, b = 0;
    EXPECT_FALSE(w.sys.get_damping(4, a, b));

    const int shape = w.square_shape(10);
    w.add_square(0, shape, 100, 100);
    // The last value is the birth tick. It has to survive the creation of the body, which is why
    // 77 is read back after the step.
    w.sys.set_conversion(0, {kRock, kWater, 1, 1, 77});
    w.sys.set_damping(0, 0.5, 0.25, false);
    ASSERT_TRUE(w.sys.get_damping(0, a, b));
    EXPECT_EQ(a, 0.5);
    // With the final argument false the second damping value reads back as 0 and not as 0.25.
    EXPECT_EQ(b, 0.0);
    w.step();
    EXPECT_EQ(w.sys.get_conversion(0).born_tick, 77);
    EXPECT_NEAR(w.sys.body_mass(0), 1.0, 1e-12);  // 10 x 10 px at density 1
    // Changing the density updates the mass of the existing body immediately: 1 x 1 world units at
    // density 2 gives 2.
    w.sys.set_density(0, 2.0);
    EXPECT_NEAR(w.sys.body_mass(0), 2.0, 1e-12);
    // A destroyed slot answers like one that never existed.
    w.sys.destroy_body(0);
    EXPECT_EQ(w.sys.get_conversion(0).material, -1);
    EXPECT_EQ(w.sys.body_mass(0), 0.0);
}

TEST(PhysSystem, CollidersWithAndWithoutARectangle) {
    PhysWorld w;
    w.fill_rows(200, 256, kRock);
    const int shape = w.square_shape(10);
    w.add_square(0, shape, 100, 100);
    // build_terrain is not called here, so terrain has to arrive through ordinary stepping: none
    // after 15 steps, some after the sixteenth.
    w.step(15);
    for (const auto& c : w.sys.list_colliders()) EXPECT_EQ(c.body, 0);  // terrain still waits
    w.step();

    const auto all = w.sys.list_colliders();
    int on_surface = 0;
    for (const auto& c : all) {
        // Terrain colliders carry -1 in place of a slot number.
        if (c.body != -1) continue;
        EXPECT_EQ(c.category, 1);
        bool at_200 = true;
        for (const auto& v : c.vertices) at_200 = at_200 && std::abs(v.y - 200.0) < 1.1;
        // Counts a piece only if all its vertices lie within 1.1 px of the floor line, so sides
        // and the bottom do not pass as surface.
        on_surface += at_200;
    }
    EXPECT_GT(on_surface, 0);  // the floor's surface
    EXPECT_GE(std::count_if(all.begin(), all.end(), [](const auto& c) { return c.body == 0; }), 1);

    EXPECT_TRUE(w.sys.list_colliders(phys::PixelRect{0, 0, 50, 50}).empty());
    // The rectangle ends at y = 130, far above the floor at 200, so only the body's own colliders
    // can match.
    const auto near_body = w.sys.list_colliders(phys::PixelRect{90, 90, 120, 130});
    ASSERT_FALSE(near_body.empty());
    for (const auto& c : near_body) EXPECT_EQ(c.body, 0);
}

TEST(PhysSystem, ListsBodiesAndContactsOfARestingBody) {
    PhysWorld w;
    w.fill_rows(200, 256, kRock);
    const int shape = w.square_shape(10);
    w.add_square(0, shape, 100, 180);
    // Terrain takes 16 steps to appear and the 10 px fall about 25 more, which leaves the rest for
    // settling.
    w.step(90);
    const auto bodies = w.sys.list_bodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].body, 0);
    EXPECT_EQ(bodies[0].type, 2);
    // The centre rests half a side, 5 px, above the floor.
    EXPECT_NEAR(bodies[0].y, 195.0, 1.5);  // on the floor at y = 200
    EXPECT_NEAR(bodies[0].mass, 1.0, 1e-9);

    const auto contacts = w.sys.list_contacts();
    ASSERT_FALSE(contacts.empty());
    for (const auto& c : contacts) {
        // The terrain may be on either side of the pair, so code reading contacts must not assume
        // an order.
        EXPECT_TRUE((c.body_a == 0 && c.body_b == -1) || (c.body_a == -1 && c.body_b == 0));
        EXPECT_NEAR(c.y, 200.0, 1.5);
        // A resting contact may show a small gap or a slight overlap, so the bound applies in both
        // directions.
        EXPECT_LT(std::abs(c.separation), 0.6);
    }
}

}  // namespace
}  // namespace kr::test

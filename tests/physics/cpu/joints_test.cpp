// Joints: revolute and weld behaviour, the other kinds, breaking, bad joints.
#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "physics/physics_switches.h"
#include "switch_guard.h"
#include "world_builders.h"

namespace kerva::cpu {
namespace {

using namespace testing;

struct Pendulum {
    WorldToi w = game_world();
    int pivot = -1;
    int bob = -1;
    int joint = -1;

    // The density sets the weight of the bob, which the breaking test uses to choose the load on
    // the joint.
    explicit Pendulum(double density = 1.0) {
        pivot = add_body(w, BodyType::static_body, {0.0, 0.0});
        bob = add_box(w, BodyType::dynamic, {2.0, 0.0}, 0.25, 0.25, density);
        JointDef def;
        def.kind = JointKind::revolute;
        def.body_a = pivot;
        def.body_b = bob;
        def.local_anchor_a = {0.0, 0.0};
        // The bob starts at x = 2, so an anchor at -2 in its own frame falls on the pivot and the
        // gap starts at zero.
        def.local_anchor_b = {-2.0, 0.0};
        joint = w.create_joint(def, false);
    }

    // Both anchors are carried from body space to world space by the current transforms. The
    // distance between them is how far the solver has let the joint drift.
    double anchor_gap() const {
        const WorldJoint& j = w.joints[joint];
        const Vec2 a = apply(w.bodies[pivot].transform, j.def.local_anchor_a);
        const Vec2 b = apply(w.bodies[bob].transform, j.def.local_anchor_b);
        return length(b - a);
    }
};

TEST(CpuWorldJoints, RevolutePendulumKeepsItsAnchorsTogether) {
    Pendulum p;
    double worst = 0.0;
    double lowest = 0.0;
    for (int i = 0; i < 600; ++i) {
        p.w.step(tick, {});
        worst = std::max(worst, p.anchor_gap());
        // Y grows downwards, so the largest y is the lowest point reached.
        lowest = std::max(lowest, p.w.bodies[p.bob].sweep.c.y);
    }
    EXPECT_LE(worst, 0.005);
    // A bob that never moved would also keep its anchors together. Swinging past 1.9 of the
    // possible 2.0 rules that out.
    EXPECT_GT(lowest, 1.9);  // it really swung down
}

TEST(CpuWorldJoints, RevoluteMotorAndLimit) {
    WorldToi w;
    const int ground = add_body(w, BodyType::static_body, {0.0, 0.0});
    const int wheel = add_box(w, BodyType::dynamic, {0.0, 0.0}, 0.5, 0.5);
    JointDef def;
    def.kind = JointKind::revolute;
    def.body_a = ground;
    def.body_b = wheel;
    def.limit_enabled = 1;
    def.lower_angle = -0.5;
    def.upper_angle = 0.5;
    const int j = w.create_joint(def, false);
    w.enable_motor(j, true);
    w.set_max_motor_torque(j, 100.0);
    w.set_motor_speed(j, 2.0);
    // The motor turns at 2.0, so ten ticks must end below the limit of 0.5. That holds only while
    // tick is under 0.025, since 10 x 0.025 x 2.0 = 0.5.
    for (int i = 0; i < 10; ++i) w.step(tick, {});
    EXPECT_NEAR(w.bodies[wheel].angular_velocity, 2.0, 1e-6);
    EXPECT_EQ(w.joints[j].def.limit_state, LimitState::inactive);
    for (int i = 0; i < 60; ++i) w.step(tick, {});
    // The motor keeps pushing against the limit, so the angle is allowed a small error around 0.5.
    EXPECT_NEAR(w.bodies[wheel].sweep.a, 0.5, 0.04);
    EXPECT_EQ(w.joints[j].def.limit_state, LimitState::at_upper);
}

TEST(CpuWorldJoints, WeldKeepsTwoBodiesRigidWhileTheyFallAndLand) {
    WorldToi w = game_world();
    add_box(w, BodyType::static_body, {0.0, 0.0}, 10.0, 0.5);
    const int a = add_box(w, BodyType::dynamic, {0.0, -3.0}, 0.5, 0.5);
    const int b = add_box(w, BodyType::dynamic, {1.5, -3.0}, 0.5, 0.5);
    JointDef def;
    def.kind = JointKind::weld;
    def.body_a = a;
    def.body_b = b;
    // The centres are 1.5 apart and the anchors meet halfway, at 0.75 from each, so the weld
    // starts without error.
    def.local_anchor_a = {0.75, 0.0};
    def.local_anchor_b = {-0.75, 0.0};
    w.create_joint(def, false);
    // Spinning only one body gives the weld something to resist. Without it both boxes would fall
    // alike and the test would prove little.
    w.bodies[b].angular_velocity = 1.0;
    for (int i = 0; i < 300; ++i) w.step(tick, {});
    const Vec2 d = w.bodies[b].sweep.c - w.bodies[a].sweep.c;
    EXPECT_NEAR(length(d), 1.5, 0.01);
    EXPECT_NEAR(w.bodies[b].sweep.a - w.bodies[a].sweep.a, 0.0, 0.02);
    // The slab top is at -0.5 and the box is 0.5 high from centre to edge, so it rests at -1.0.
    EXPECT_NEAR(w.bodies[a].sweep.c.y, -1.0, 0.03);
}

// Bodies of the other kinds hold what they should after a few hundred steps.
TEST(CpuWorldJoints, OtherKindsHoldTheirConstraint) {
    // One definition is filled with values for all the kinds, and the checks below depend on which
    // of them each kind obeys.
    for (const JointKind kind : {JointKind::distance, JointKind::rope, JointKind::slider, JointKind::wheel,
                                 JointKind::pulley, JointKind::friction, JointKind::motor, JointKind::target}) {
        WorldToi w = game_world();
        const int ground = add_body(w, BodyType::static_body, {0.0, 0.0});
        const int body = add_box(w, BodyType::dynamic, {0.0, 2.0}, 0.25, 0.25);
        JointDef def;
        def.kind = kind;
        def.body_a = ground;
        def.body_b = body;
        // The body starts exactly 2.0 from the ground anchor, so neither the distance nor the rope
        // joint has to pull it into place.
        def.length = 2.0;
        // The axis points along gravity, so a slider or wheel body falls along it from y = 2.
        def.local_axis_a = {0.0, 1.0};
        def.limit_enabled = 1;
        def.lower_translation = 0.0;
        def.upper_translation = 3.0;
        def.ground_anchor_a = {-1.0, 0.0};
        def.ground_anchor_b = {0.0, 0.0};
        def.local_anchor_a = kind == JointKind::pulley ? Vec2{-1.0, 2.0} : Vec2{};
        def.ratio = 1.0;
        // Each rope side starts 2.0 long, and with a ratio of 1.0 the total is 2.0 + 2.0 = 4.0.
        def.constant = 4.0;
        def.max_force = 1000.0;
        def.max_torque = 1000.0;
        def.correction_factor = 0.3;
        def.linear_offset = {0.0, 2.0};
        def.target = {0.0, 2.0};
        def.frequency = kind == JointKind::target ? 5.0 : 0.0;
        def.damping_ratio = 0.7;
        if (kind == JointKind::pulley) {
            // A second dynamic body on the other rope end.
            def.body_a = add_box(w, BodyType::dynamic, {-1.0, 2.0}, 0.25, 0.25);
            def.local_anchor_a = {};
        }
        w.create_joint(def, false);
        for (int i = 0; i < 300; ++i) w.step(tick, {});
        const Vec2 c = w.bodies[body].sweep.c;
        switch (kind) {
        case JointKind::distance:
        case JointKind::rope: EXPECT_NEAR(length(c), 2.0, 0.01) << int(kind); break;
        case JointKind::slider:
            EXPECT_NEAR(c.x, 0.0, 0.005);
            EXPECT_NEAR(c.y, 3.0, 0.02);  // rests on the upper limit
            break;
        case JointKind::wheel:
            EXPECT_NEAR(c.x, 0.0, 0.005);
            // The wheel kind gets the same translation limits as the slider but must run past 3.0,
            // so they do not hold it.
            EXPECT_GT(c.y, 4.0);  // free along the axis
            break;
        case JointKind::pulley: {
            // For the pulley def.body_a was replaced by the second dynamic body. Either end may
            // move, so only the sum of the two rope lengths is checked.
            const Vec2 other = w.bodies[def.body_a].sweep.c;
            EXPECT_NEAR(length(other - Vec2{-1.0, 0.0}) + length(c), 4.0, 0.01);
            break;
        }
        default:  // friction, motor and target hold the body near (0, 2)
            EXPECT_NEAR(c.x, 0.0, 0.05) << int(kind);
            EXPECT_NEAR(c.y, 2.0, 0.1) << int(kind);
            break;
        }
    }
}

TEST(CpuWorldJoints, GearCouplesTwoRevoluteJoints) {
    WorldToi w;
    const int ground = add_body(w, BodyType::static_body, {0.0, 0.0});
    const int g1 = add_box(w, BodyType::dynamic, {0.0, 0.0}, 0.5, 0.5);
    const int g2 = add_box(w, BodyType::dynamic, {3.0, 0.0}, 0.5, 0.5);
    for (const int g : {g1, g2}) {
        JointDef r;
        r.kind = JointKind::revolute;
        r.body_a = ground;
        r.body_b = g;
        // The ground sits at the origin without rotation, so a world position can be used as its
        // local anchor.
        r.local_anchor_a = w.bodies[g].sweep.c;
        w.create_joint(r, false);
    }
    JointDef gear;
    gear.kind = JointKind::gear;
    gear.body_a = g1;
    gear.body_b = g2;
    // These are the fixed sides of the two revolute joints, against which the rotation of each
    // gear is measured.
    gear.body_c = ground;
    gear.body_d = ground;
    gear.ratio = 2.0;
    w.create_joint(gear, false);
    w.bodies[g1].angular_velocity = 1.0;
    for (int i = 0; i < 60; ++i) w.step(tick, {});
    // With a ratio of 2.0, when the first gear turns by 1.0 the second must turn by -0.5. The
    // check after it excludes the case where nothing turned, which would satisfy the sum as well.
    EXPECT_NEAR(w.bodies[g1].sweep.a + 2.0 * w.bodies[g2].sweep.a, 0.0, 1e-6);
    EXPECT_NE(w.bodies[g1].sweep.a, 0.0);
}

TEST(CpuWorldJoints, BreakableJointBreaksAboveItsForceLimitOnly) {
    for (const float limit : {0.05f, 0.1f}) {
        Pendulum p(8.0);  // 0.5 x 0.5 box of density 8: mass 2
        // Hang the bob straight down so that the joint carries its weight.
        p.w.set_transform(p.bob, 0.0, 2.0, std::acos(0.0));
        // The quarter turn maps the local anchor (-2, 0) to (0, -2), and with the bob at (0, 2) it
        // lands on the pivot. The joint therefore starts without error and the load is steady.
        const float scaled = p.w.set_joint_break(p.joint, 1, limit, 0.0f, 0.0f, false);
        EXPECT_FLOAT_EQ(scaled, 320.0f * limit);
        kr::test::SwitchGuard joint_log(kr::physics_switches().joint_log, true);
        ::testing::internal::CaptureStdout();
        int broken = 0;
        for (int i = 0; i < 10; ++i) {
            p.w.step(tick, {});
            // Summing over ten rounds also shows that a broken joint is counted once and not
            // reported again.
            broken += p.w.break_joints(10.0, {});
        }
        const std::string log = ::testing::internal::GetCapturedStdout();
        // The scaled limits are 320 x 0.05 = 16 and 320 x 0.1 = 32, and the load in the log is 24.
        // The value 0.075 is where the scaled limit would equal that load.
        if (limit < 0.075f) {
            EXPECT_EQ(broken, 1);
            EXPECT_EQ(log, "joint 0 breaks: cause 1 force 24.0 limit 16.0 masses 0.000 2.000\n");
            EXPECT_FALSE(p.w.joints[p.joint].alive);
            // Destroying a joint that is already dead returns false, whereas an index that never
            // existed throws.
            EXPECT_FALSE(p.w.destroy_joint(p.joint));
        } else {
            EXPECT_EQ(broken, 0);
            EXPECT_EQ(log, "");
        }
    }
}

TEST(CpuWorldJoints, TwoJointsBreakInOneCall) {
    WorldToi w;
    const int a = add_box(w, BodyType::dynamic, {0.0, 0.0}, 0.5, 0.5);
    const int b = add_box(w, BodyType::dynamic, {2.0, 0.0}, 0.5, 0.5);
    const int c = add_box(w, BodyType::dynamic, {4.0, 0.0}, 0.5, 0.5);
    JointDef def;
    def.kind = JointKind::weld;
    def.body_a = a;
    def.body_b = b;
    // The anchors are left at the body centres, which are 2.0 apart, so each weld is violated from
    // the start and can break without a single step.
    const int j1 = w.create_joint(def, false);
    def.body_a = b;
    def.body_b = c;
    const int j2 = w.create_joint(def, false);
    w.set_joint_break(j1, 1, 0.0f, 0.5f, 0.0f, false);
    w.set_joint_break(j2, 1, 0.0f, 0.5f, 0.0f, false);
    // Both joints must go in one call, so removing the first must not make the pass skip the
    // second.
    EXPECT_EQ(w.break_joints(10.0, {}), 2);
    EXPECT_TRUE(w.breakable_joints.empty());
    EXPECT_TRUE(w.joint_list.empty());
}

TEST(CpuWorldJoints, BreakCauseBits) {
    JointBreak settings{1, 10.0f, 0.5f, 10.0f};
    // The force has a length of about 10.0005, just over the limit of 10. Each cause has its own
    // bit, and these calls trigger one at a time.
    EXPECT_EQ(joint_break_cause(settings, {10.0, 0.1}, {}, {}, 10.0, 0.0, 0.0, false, false, false), 1u);
    EXPECT_EQ(joint_break_cause(settings, {}, {0.2, 0.0}, {}, 10.0, 0.0, 0.0, false, false, false), 2u);
    EXPECT_EQ(joint_break_cause(settings, {}, {}, {}, 10.0, 0.2, 0.0, false, false, false), 4u);
    EXPECT_EQ(joint_break_cause(settings, {}, {}, {}, 10.0, 0.0, 0.0, true, true, true), 8u);
    // Bit 8 needs all three flags, and two of them are not enough.
    EXPECT_EQ(joint_break_cause(settings, {}, {}, {}, 10.0, 0.0, 0.0, true, true, false), 0u);
    settings.enabled = 0;
    // A disabled setting wins over any load, even ten times the limit.
    EXPECT_EQ(joint_break_cause(settings, {100.0, 0.0}, {}, {}, 10.0, 0.0, 0.0, false, false, false), 0u);
    EXPECT_FLOAT_EQ(scale_break_force(11111, 0.1, 0.1, 2.0f), 400.0f);
    EXPECT_FLOAT_EQ(scale_break_force(11112, 1.0, 1.0, 2.0f), 1600.0f);
}

TEST(CpuWorldJoints, JointWithoutCollideConnectedDropsTheTouchingContact) {
    WorldToi w = game_world();
    const int ground = add_box(w, BodyType::static_body, {0.0, 0.0}, 10.0, 0.5);
    const int box = add_box(w, BodyType::dynamic, {0.0, -0.99}, 0.5, 0.5);
    w.step(tick, {});
    ASSERT_EQ(w.contact_list.size(), 1u);
    JointDef def;
    def.kind = JointKind::revolute;
    def.body_a = ground;
    def.body_b = box;
    const int j = w.create_joint(def, false);
    // Creating the joint only marks the existing contact. It stays in the list until the next step
    // filters the pair again and removes it.
    EXPECT_TRUE(w.contacts[w.contact_list[0]].refilter);
    w.step(tick, {});
    EXPECT_TRUE(w.contact_list.empty());
    EXPECT_TRUE(w.destroy_joint(j));
    // The old contact is gone, so destroying the joint leaves nothing to revive. Refiltering the
    // fixtures offers the pair again, and the next step makes a new contact.
    for (const int f : w.bodies[box].fixture_list) w.refilter(f);
    w.step(tick, {});
    EXPECT_EQ(w.contact_list.size(), 1u);
}

}  // namespace
}  // namespace kerva::cpu

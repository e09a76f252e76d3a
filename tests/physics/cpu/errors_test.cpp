// Every error text of the CPU world, in one table.
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "physics/cpu/contact_solver.h"
#include "physics/cpu/contacts.h"
#include "physics/cpu/distance.h"
#include "physics/cpu/island.h"
#include "physics/cpu/joint_solver.h"
#include "world_builders.h"

namespace kerva::cpu {
namespace {

using namespace testing;

// Every case builds its own objects inside the closure, so a call that throws halfway cannot
// disturb the next case.
struct ErrorCase {
    const char* text;
    std::function<void()> call;
    bool runtime = false;  // std::runtime_error rather than std::invalid_argument
};

// A ground box and a dynamic box resting on it, one contact.
struct Scene {
    // The world has to be declared before the two bodies, because members are initialised in
    // declaration order and both initialisers add to it. The ground is made first and the box
    // second, and cases that name bodies 0 and 1 depend on that. The constructor then runs one
    // step so that the contact exists.
    WorldToi w = game_world();
    int ground = add_box(w, BodyType::static_body, {0.0, 0.0}, 10.0, 0.5);
    int box = add_box(w, BodyType::dynamic, {0.0, -0.99}, 0.5, 0.5);
    Scene() { w.step(tick, {}); }
};

// Only the kind and the two bodies are set. Everything else keeps its default, so a case has to
// fill in whatever more its joint needs.
JointDef joint(JointKind kind, int a, int b) {
    JointDef d;
    d.kind = kind;
    d.body_a = a;
    d.body_b = b;
    return d;
}

TEST(CpuWorldErrors, ExactTexts) {
    const std::vector<ErrorCase> cases = {
        {"invalid body type",
         [] {
             WorldToi w;
             BodyDef d;
             // The cast makes a value that is none of the static, kinematic and dynamic types.
             d.type = BodyType(3);
             w.create_body(d);
         }},
        {"invalid body type mutation",
         [] {
             Scene s;
             s.w.set_body_type(s.box, BodyType(7), {});
         }},
        {"invalid body type mutation",
         [] {
             Scene s;
             s.w.destroy_body(s.box, {});
             // The new type is valid here. The body is dead, and that is reported with the same
             // text as a bad type.
             s.w.set_body_type(s.box, BodyType::kinematic, {});
         }},
        {"fixture requires live body",
         [] {
             WorldToi w;
             // The world is empty, so body 0 does not exist.
             add_fixture(w, 0, box_piece(1, 1));
         }},
        {"fixture needs geometry",
         [] {
             Scene s;
             s.w.create_fixture(s.box, WorldFixture{}, {});
         }},
        {"deactivation requires end-contact handler",
         [] {
             Scene s;
             // The box is touching the ground, and the empty listeners have no touch_end to tell
             // about the contact that would end.
             s.w.set_body_active(s.box, false, {});
         }},
        {"dead proxy",
         [] {
             Scene s;
             const int fixture = s.w.bodies[s.box].fixture_list[0];
             // The proxy number is read before the fixture is destroyed, to have a number that was
             // once valid.
             const int proxy = s.w.fixtures[fixture].proxies[0];
             s.w.destroy_fixture(fixture, {});
             s.w.broad_phase.touch_proxy(proxy);
         }},
        {"empty proxy geometry", [] { piece_aabb(FixturePiece{}, Xform{}); }},
        {"proxies already exist",
         [] {
             Scene s;
             // The fixture received its proxies when it was created, and a second set is refused.
             s.w.create_proxies(s.w.bodies[s.box].fixture_list[0]);
         }},
        {"not a live tree leaf",
         [] {
             AabbTree t;
             t.create_leaf({}, 0);
             t.create_leaf({}, 1);
             // The leaves take nodes 0 and 1, and the branch that joins them takes node 2. That
             // node is in use but is not a leaf, so being allocated is not enough.
             t.destroy_leaf(2);
         }},
        {"not a live tree leaf",
         [] {
             AabbTree t;
             // Nothing was ever created in this tree, so node 3 is not a leaf either.
             t.move_leaf(3, {});
         }},
        {"world already locked",
         [] {
             Scene s;
             // Setting the flag by hand puts the world in the state a listener would see if it
             // called step from inside a step.
             s.w.locked = 1;
             s.w.step(tick, {});
         }},
        {"unsupported world timestep",
         [] {
             Scene s;
             s.w.step(-1.0, {});
         }},
        {"TOI requires positive finite dt and all world hooks",
         [] {
             Scene s;
             // The time step is fine and only the hooks are absent. The next case is the reverse,
             // with hooks given and a zero dt, and both share one text.
             s.w.solve_toi(tick, 6, {});
         }},
        {"TOI requires positive finite dt and all world hooks",
         [] {
             Scene s;
             s.w.solve_toi(0.0, 6, contact_world_hooks(false, {}));
         }},
        {"invalid joint bodies",
         [] {
             Scene s;
             s.w.create_joint(joint(JointKind::weld, s.box, s.box), false);
         }},
        {"invalid joint bodies",
         [] {
             Scene s;
             s.w.create_joint(joint(JointKind::weld, s.box, 9), false);
         }},
        {"invalid joint bodies",
         [] {
             Scene s;
             s.w.destroy_body(s.box, {});
             // Bodies 0 and 1 were both valid until the box was destroyed. A dead body is refused
             // like an index that was never used.
             s.w.create_joint(joint(JointKind::weld, 0, 1), false);
         }},
        {"unrecovered joint kind",
         [] {
             Scene s;
             s.w.create_joint(joint(JointKind(0), 0, 1), false);
         }},
        {"unrecovered joint kind",
         [] {
             Scene s;
             s.w.create_joint(joint(JointKind(12), 0, 1), false);
         }},
        {"invalid gear support bodies",
         [] {
             Scene s;
             JointDef d = joint(JointKind::gear, 0, 1);
             // The two main bodies are valid, so only the extra pair that a gear needs can cause
             // this error.
             d.body_c = -1;
             d.body_d = 0;
             s.w.create_joint(d, false);
         }},
        {"joint setter type mismatch",
         [] {
             Scene s;
             const int j = s.w.create_joint(joint(JointKind::weld, 0, 1), true);
             // A weld has no motor. The next case uses a revolute joint, which has one, but
             // destroys it first, so setters check for a live joint as well as for the kind.
             s.w.set_motor_speed(j, 1.0);
         }},
        {"joint setter type mismatch",
         [] {
             Scene s;
             const int j = s.w.create_joint(joint(JointKind::revolute, 0, 1), true);
             s.w.destroy_joint(j);
             s.w.enable_motor(j, true);
         }},
        {"degenerate polygon edge",
         [] {
             FixturePiece p;
             // The first two vertices coincide, and an edge of zero length has no direction to
             // derive a normal from.
             p.vertices = {{0, 0}, {0, 0}, {1, 1}};
             make_convex_polygon(p);
         }},
        {"unsupported convex vertex count",
         [] {
             FixturePiece nine;
             // The points lie on a unit circle 0.7 radians apart. The last is at 5.6, short of a
             // full turn of about 6.28, so all nine are distinct and in order and only their
             // number is wrong.
             for (int i = 0; i < 9; ++i) nine.vertices.push_back({std::cos(i * 0.7), std::sin(i * 0.7)});
             compute_manifold(nine, Xform{}, box_piece(1, 1), Xform{});
         }},
        {"unsupported convex vertex count",
         [] {
             Scene s;
             FixturePiece nine;
             // This is the same shape met through the world. Shifted down by 0.5 it reaches well
             // into the ground slab, so the step has a real pair to work on.
             for (int i = 0; i < 9; ++i) nine.vertices.push_back({std::cos(i * 0.7), std::sin(i * 0.7) + 0.5});
             add_fixture(s.w, s.box, nine, 0.0);
             s.w.step(tick, {});
         }},
        {"unsupported/canonically misordered contact",
         [] { compute_manifold(circle_piece(1), Xform{}, box_piece(1, 1), Xform{}); }},
        {"invalid solver contact",
         [] {
             SolverBody bodies[2];
             SolverContact c;
             c.body_b = 0;
             build_contact_constraints(bodies, std::span<SolverContact>(&c, 1), 0);
         }},
        {"discrete island force count",
         [] {
             Scene s;
             ToiIsland i;
             i.bodies = {s.box};
             // The island has one body but the force list is empty. There must be exactly one
             // entry per island body.
             solve_discrete_island(s.w, i, {}, 1, 1.0, 0, {}, 0);
         }},
        {"ineligible discrete island contact",
         [] {
             Scene s;
             ToiIsland i;
             i.bodies = {s.ground, s.box};
             i.contacts = {s.w.contact_list[0]};
             // Bodies and forces match here, so switching the contact off is the only thing that
             // makes the island invalid.
             s.w.contacts[s.w.contact_list[0]].enabled = 0;
             const BodyForces f[2];
             solve_discrete_island(s.w, i, f, 1, 1.0, 0, {}, 0);
         }},
        {"contact outside island",
         [] {
             Scene s;
             ToiIsland i;
             // The contact also involves the ground, which is left out of the island. The single
             // force matches the single body, so the count check passes first.
             i.bodies = {s.box};
             i.contacts = {s.w.contact_list[0]};
             const BodyForces f[1];
             solve_discrete_island(s.w, i, f, 1, 1.0, 0, {}, 0);
         }},
        {"joint outside island",
         [] {
             Scene s;
             ToiIsland i;
             i.bodies = {s.box};
             // The joint connects body 0, which this island does not contain.
             i.joints = {s.w.create_joint(joint(JointKind::weld, 0, 1), true)};
             const BodyForces f[1];
             solve_discrete_island(s.w, i, f, 1, 1.0, 0, {}, 0);
         }},
        {"TOI island requires a complete constraint kernel",
         [] {
             Scene s;
             ToiIsland i;
             i.bodies = {s.box};
             solve_contact_toi_island(s.w, i, false, {});
         }},
        {"distance proxy requires 1..8 vertices",
         [] {
             SimplexCache c;
             // The default proxy has no vertices, while the second is a valid single point, so the
             // first one alone triggers the error.
             compute_distance(DistanceProxy{}, Xform{}, DistanceProxy{{{0, 0}}, 1, 0}, Xform{}, c, true);
         }},
        {"distance proxy requires 1..8 vertices",
         [] {
             BodySweep a, b;
             compute_toi(DistanceProxy{}, a, DistanceProxy{}, b, 1.0);
         }},
        {"stale simplex indices",
         [] {
             SimplexCache c;
             c.count = 1;
             c.index_a[0] = 1;  // equal to the proxy's vertex count
             compute_distance(DistanceProxy{{{0, 0}}, 1, 0}, Xform{}, DistanceProxy{{{0, 0}}, 1, 0}, Xform{}, c, true);
         }},
        {"invalid simplex cache",
         [] {
             SimplexCache c;
             // A simplex in two dimensions has at most three points, so a cached count of four
             // cannot be real.
             c.count = 4;
             compute_distance(DistanceProxy{{{0, 0}}, 1, 0}, Xform{}, DistanceProxy{{{0, 0}}, 1, 0}, Xform{}, c, true);
         }},
        {"unknown joint kind",
         [] {
             SolverBody b[2];
             // Calling the builder directly skips the checks in create_joint, which reports the
             // same kind with a different text.
             const JointDef d = joint(JointKind(12), 0, 1);
             build_joint_constraints(b, std::span(&d, 1));
         }},
        {"invalid joint bodies",
         [] {
             SolverBody b[2];
             // Index 2 is one past the end of the two solver bodies.
             const JointDef d = joint(JointKind::weld, 0, 2);
             build_joint_constraints(b, std::span(&d, 1));
         }},
        {"invalid gear support bodies",
         [] {
             SolverBody b[2];
             // The extra gear bodies keep their defaults, which the builder does not accept.
             const JointDef d = joint(JointKind::gear, 0, 1);
             build_joint_constraints(b, std::span(&d, 1));
         }},
        {"touching contact has no manifold",
         [] {
             Scene s;
             ContactListeners l;
             // The owner empties the manifold after the update: the island builder refuses it.
             l.pre_solve = [](WorldToi& w, int c, const ContactManifold&) { w.contacts[c].manifold.point_count = 0; };
             s.w.step(tick, l);
         },
         true},
    };
    // A case that throws nothing is recorded as a failure and the loop goes on, so one run reports
    // every broken text. The two exception classes are unrelated in the standard hierarchy, so the
    // flag check catches a correct text thrown as the wrong class. Other exception types are not
    // caught here.
    for (const ErrorCase& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception, expected \"" << c.text << "\"";
        } catch (const std::invalid_argument& e) {
            EXPECT_FALSE(c.runtime) << c.text;
            EXPECT_EQ(std::string(e.what()), c.text);
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(c.runtime) << c.text;
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
}

// A bad index throws std::out_of_range, which is separate from the std::invalid_argument used for
// most bad states above. Negative numbers count as bad indices too.
TEST(CpuWorldErrors, BadIndicesAreOutOfRange) {
    Scene s;
    EXPECT_THROW(s.w.destroy_body(42, {}), std::out_of_range);
    EXPECT_THROW(s.w.destroy_fixture(42, {}), std::out_of_range);
    EXPECT_THROW(s.w.destroy_joint(42), std::out_of_range);
    EXPECT_THROW(s.w.set_awake(-1, true), std::out_of_range);
    // The scene has no joints at all, so any joint number would do.
    EXPECT_THROW(s.w.set_joint_break(3, 1, 1.0f, 0.0f, 0.0f, false), std::out_of_range);
}

TEST(CpuWorldErrors, FailedStepLeavesTheWorldUnlocked) {
    Scene s;
    ContactListeners l;
    l.pre_solve = [](WorldToi&, int, const ContactManifold&) { throw std::runtime_error("owner failed"); };
    EXPECT_THROW(s.w.step(tick, l), std::runtime_error);
    EXPECT_FALSE(s.w.locked);
    // This second step is the real proof: a lock left behind by the exception would make it throw
    // "world already locked".
    s.w.step(tick, {});
}

}  // namespace
}  // namespace kerva::cpu

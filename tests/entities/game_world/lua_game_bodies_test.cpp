// The rigid-body functions over recording body hooks: what reaches the
// hooks, and the shapes of the answers (nothing, one nil, values).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game_world_host.h"

namespace kr {
namespace {

using test::Results;

// Checks the rigid-body Lua functions against a small fake physics world made of hooks. The
// fixture's hooks turn requests into lines of text in one shared list, and answer queries from
// fixed data. One test compares the values a call returns, the next compares the lines it
// recorded, and the last repeats calls on a host without a world. This helper formats the numbers
// in those lines with 17 significant digits, so expected texts use fractions that are exact in
// binary, such as 0.25.
std::string text(double v) { return test::lua_number_text(v); }

// Bodies 3 and 5 belong to entity 10 (listed ascending); body 5 has no simulated body yet.
struct LuaGameApiBodies : ::testing::Test, test::GameWorldHost {
    // One line per recorded request, in call order. The hooks for an entity's bodies and for a
    // body's transform answer without adding a line, so lookups made on the way to a request do
    // not show up here.
    std::vector<std::string> heard;
    int entity = 0, component = 0;

    // The GameWorldHost base is built first, so rt already exists here. The hooks capture this and
    // read the fixture's members when they are called.
    LuaGameApiBodies() {
        entity = rt->create_entity("crate");
        component = rt->create_component(entity, "VariableStorageComponent", {});
        EntityHostHooks& h = rt->hooks;
        h.body_ids_of_entity = [this](int e) { return e == entity ? std::vector<int>{3, 5} : std::vector<int>{}; };
        // Records the box as it arrives, before filtering, so a test can check the units and the
        // flag apart from the ids returned.
        h.body_ids_in_box = [this](double x0, double y0, double x1, double y1, bool flag) {
            heard.push_back("box " + text(x0) + " " + text(y0) + " " + text(x1) + " " + text(y1) + " " +
                            std::to_string(flag));
            // Table positions in world cells, the box's bounds included, as the engine core answers.
            const struct {
                // Ids come back in table order. A box of 0..10 holds bodies 1 and 6; a box of
                // 0..100 holds 1, 2 and 6, because body 2 sits right on the bound while body 4 at
                // x = 100.5 is just outside.
                int id;
                double x, y;
            } table[] = {{1, 0, 0}, {2, 100, 100}, {4, 100.5, 50}, {6, 5, 5}};
            std::vector<int> ids;
            for (const auto& b : table)
                if (b.x >= x0 && b.x <= x1 && b.y >= y0 && b.y <= y1) ids.push_back(b.id);
            return ids;
        };
        // Gives six different values, 1.5 to 6.5, so a swapped slot would show: the world centre
        // is read from the first two and the angular velocity from the last. For other bodies it
        // returns false and leaves out unwritten, which scripts see as nil.
        h.body_transform = [](int body, double* out) {
            if (body != 3) return false;
            for (int i = 0; i < 6; ++i) out[i] = i + 1.5;
            return true;
        };
        // Only the first count values are read and printed, so the line shows how many numbers the
        // script really supplied.
        h.set_body_transform = [this](int body, const double* v, int count) {
            std::string line = "set " + std::to_string(body) + " " + std::to_string(count);
            for (int i = 0; i < count; ++i) line += " " + text(v[i]);
            heard.push_back(line);
        };
        // The two flags are printed side by side as the last two digits: 10 is a force at a point,
        // 11 an impulse at a point, and 00 a force without a point.
        h.body_apply_force = [this](int body, double fx, double fy, double px, double py, bool at_point, bool impulse) {
            heard.push_back("force " + std::to_string(body) + " " + text(fx) + " " + text(fy) + " " + text(px) + " " +
                            text(py) + " " + std::to_string(at_point) + std::to_string(impulse));
        };
        h.body_apply_torque = [this](int body, double t) {
            heard.push_back("torque " + std::to_string(body) + " " + text(t));
        };
        // has_angular tells a given angular damping from a missing one, which also arrives as 0.
        h.set_body_damping = [this](int body, double l, double a, bool has_angular) {
            heard.push_back("damping " + std::to_string(body) + " " + text(l) + " " + text(a) + " " +
                            std::to_string(has_angular));
        };
        h.set_physics_static = [this](int e, bool on) {
            heard.push_back("static " + std::to_string(e) + " " + std::to_string(on));
        };
        // Only the pair 3 and 5 gets a joint id, 1. The 0 for other pairs reaches the script as
        // nil, though the request is recorded either way.
        h.add_physics_joint = [this](int e, int a, int b, double x, double y, const std::string& type) {
            heard.push_back("joint " + std::to_string(e) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                            text(x) + " " + text(y) + " " + type);
            return a == 3 && b == 5 ? 1 : 0;
        };
    }
    // The requests one call made.
    std::vector<std::string> requests(const std::string& expression) {
        // Drops lines left by earlier calls, so each case sees only its own requests. The call's
        // return values are ignored here.
        heard.clear();
        call(expression);
        return heard;
    }
    // The ids are known only at run time, so they are turned into text to be joined into the Lua
    // source.
    std::string e() const { return std::to_string(entity); }
    std::string c() const { return std::to_string(component); }
};

// An empty expected list means the call returned no values, which differs from a list holding one
// "nil". Tables come back only as the word "table", so the cases look inside them with # and an
// index.
TEST_F(LuaGameApiBodies, AnswersAndTheirShapes) {
    struct Case {
        std::string call;
        Results expected;
    } cases[] = {
        {"PhysicsPosToGamePos(1.5, -2)", {"15", "-20"}},
        {"PhysicsPosToGamePos()", {"0", "0"}},
        {"PhysicsVecToGameVec('0.5', 3)", {"5", "30"}},
        {"PhysicsBodyIDGetTransform(3)", {"1.5", "2.5", "3.5", "4.5", "5.5", "6.5"}},
        {"PhysicsBodyIDGetTransform(0)", {"nil"}},
        {"PhysicsBodyIDGetTransform(5)", {"nil"}},  // no simulated body yet
        {"PhysicsBodyIDGetWorldCenter(3)", {"1.5", "2.5"}},
        {"PhysicsComponentGetTransform(" + c() + ")", {"1.5", "2.5", "3.5", "4.5", "5.5", "6.5"}},
        {"PhysicsComponentGetTransform(99999)", {}},  // no component: no values at all
        {"PhysicsGetComponentAngularVelocity(" + e() + ")", {"6.5"}},
        {"PhysicsGetComponentAngularVelocity(99999)", {"0"}},
        {"#PhysicsBodyIDGetFromEntity(" + e() + ")", {"2"}},
        {"PhysicsBodyIDGetFromEntity(" + e() + ")[1]", {"3"}},
        {"#PhysicsBodyIDQueryBodies(0, 0, 10, 10)", {"2"}},               // bodies 1 and 6
        {"#PhysicsBodyIDQueryBodies(0, 0, 10, 10, false, true)", {"3"}},  // 0..100 in cells: 1, 2 and 6
        {"PhysicsBodyIDQueryBodies(0, 0, 10, 10, false, true)[2]", {"2"}},
        {"PhysicsBodyIDGetDamping(3)", {"nil"}},  // no damping service
        {"PhysicsBodyIDGetGravityScale(3)", {"nil"}},
        {"PhysicsBodyIDGetBodyAABB(3)", {"nil"}},
        {"PhysicsAddBodyCreateBox(" + e() + ", 'rock', 1, 2, 3, 4)", {"nil"}},  // no body service
        {"PhysicsAddBodyImage(" + e() + ", 'a.png', 'rock', 1, 2)", {"nil"}},
        {"PhysicsAddJoint(" + e() + ", 3, 5, 1, 2, 'revolute')", {"1"}},
        {"PhysicsAddJoint(" + e() + ", 3, 4, 1, 2, 'revolute')", {"nil"}},
    };
    for (const Case& k : cases) EXPECT_EQ(call(k.call), k.expected) << k.call;
    // A component whose entity has no body gives nothing either.
    const int lonely = rt->create_component(rt->create_entity("bare"), "VariableStorageComponent", {});
    // The component exists here, but the body hook returns an empty list for any entity other than
    // the crate, so there is no first body to read.
    EXPECT_EQ(call("PhysicsComponentGetTransform(" + std::to_string(lonely) + ")"), (Results{}));
}

// Argument counts decide what is sent. A transform takes the numbers up to the first non-number
// and at most six: '0.5' in third place leaves two, and seven numbers are cut to six. The joint's
// body id 3.9 becomes 3, and a nil static flag counts as true.
TEST_F(LuaGameApiBodies, RequestsReachTheHooks) {
    struct Case {
        std::string call;
        // Empty when no recording hook may be reached, as with the unknown id 99999.
        std::vector<std::string> heard;
    } cases[] = {
        {"PhysicsBodyIDQueryBodies(0, 0, 10, 10, false, true)", {"box 0 0 100 100 0"}},  // physics units x 10
        {"PhysicsBodyIDQueryBodies(-1, 2, 3, 4, 1)", {"box -1 2 3 4 1"}},
        {"PhysicsBodyIDSetTransform(3, 1, 2)", {"set 3 2 1 2"}},
        {"PhysicsBodyIDSetTransform(3, 1, 2, '0.5', 4)", {"set 3 2 1 2"}},  // a string ends the numbers
        {"PhysicsBodyIDSetTransform(3, 1, 2, 3, 4, 5, 6, 7)", {"set 3 6 1 2 3 4 5 6"}},
        {"PhysicsComponentSetTransform(" + c() + ", 7, 8, 0.25)", {"set 3 3 7 8 0.25"}},
        {"PhysicsComponentSetTransform(99999, 7, 8)", {}},
        {"PhysicsBodyIDApplyForce(3, 1, 2, 30)", {"force 3 1 2 30 0 00"}},  // the point needs both coordinates
        {"PhysicsBodyIDApplyForce(3, 1, 2, 30, 40)", {"force 3 1 2 30 40 10"}},
        {"PhysicsBodyIDApplyLinearImpulse(3, 1, 2, '30', 40)", {"force 3 1 2 30 40 11"}},
        {"PhysicsBodyIDApplyTorque(5, 2.5)", {"torque 5 2.5"}},
        {"PhysicsApplyTorque(" + e() + ", 2.5)", {"torque 3 2.5"}},  // the entity's first body
        {"PhysicsApplyTorqueToComponent(" + e() + ", 99, 4)", {"torque 3 4"}},
        {"PhysicsApplyTorque(99999, 2.5)", {}},
        {"PhysicsBodyIDSetDamping(3, 0.5)", {"damping 3 0.5 0 0"}},  // the angular damping kept
        {"PhysicsBodyIDSetDamping(3, 0.5, 0.25)", {"damping 3 0.5 0.25 1"}},
        {"PhysicsSetStatic(" + e() + ")", {"static " + e() + " 1"}},
        {"PhysicsSetStatic(" + e() + ", nil)", {"static " + e() + " 1"}},
        {"PhysicsSetStatic(" + e() + ", false)", {"static " + e() + " 0"}},
        {"PhysicsAddJoint(" + e() + ", 3.9, 5, 1.5, 2, 'weld')", {"joint " + e() + " 3 5 1.5 2 weld"}},
    };
    for (const Case& k : cases) EXPECT_EQ(requests(k.call), k.heard) << k.call;
}

TEST_F(LuaGameApiBodies, WithoutAWorldEveryQueryGivesItsDefault) {
    // Has the same tables bound but no entity runtime, so none of the fixture's hooks can answer
    // for it.
    test::WorldlessHost bare;
    struct Case {
        const char* call;
        Results expected;
    } cases[] = {
        {"#PhysicsBodyIDGetFromEntity(1)", {"0"}}, {"#PhysicsBodyIDQueryBodies(0, 0, 10, 10)", {"0"}},
        {"PhysicsBodyIDGetTransform(1)", {"nil"}}, {"PhysicsBodyIDGetWorldCenter(1)", {"nil"}},
        {"PhysicsComponentGetTransform(1)", {}},   {"PhysicsGetComponentAngularVelocity(1)", {"0"}},
        {"PhysicsBodyIDGetDamping(1)", {"nil"}},   {"PhysicsAddJoint(1, 1, 2, 0, 0, 'x')", {"nil"}},
        {"PhysicsBodyIDApplyForce(1, 1, 2)", {}},  {"PhysicsPosToGamePos(1.5, -2)", {"15", "-20"}},
    };
    // The conversion to game units still gives 15 and -20 because it needs no world, and applying
    // a force simply returns nothing.
    for (const Case& k : cases) EXPECT_EQ(bare.call(k.call), k.expected) << k.call;
}

}  // namespace
}  // namespace kr

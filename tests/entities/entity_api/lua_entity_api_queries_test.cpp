// Transforms, hitbox centres, tag and radius queries, damage and material
// conversion requests through the entity family.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "entity_api_fixture.h"

namespace kr::test {
namespace {

// Drives the entity functions from Lua and checks both what they return and what they do to the
// world. Entities are set up directly in C++; a call then goes through ApiHost, whose show turns
// the results into one text, so that no result reads as an empty string and a Lua nil as the word
// nil. Hosts without a world show which defaults the same calls give there. Damage and conversion
// requests are observed through callbacks set on the world.
std::string id(int e) { return std::to_string(e); }

TEST(LuaEntityApiQueries, TransformsReadAndSetPerArgument) {
    ApiHost h;
    ApiHost no_world(LuaHostKind::ChunkSpawn, false);
    // No entity here has the id 4242. It gives the same defaults as a host without a world:
    // position and rotation 0, both scales 1.
    EXPECT_EQ(h.show("EntityGetTransform(4242)"), "0 0 0 1 1");
    EXPECT_EQ(no_world.show("EntityGetTransform(1)"), "0 0 0 1 1");

    const int e = h.world.create_entity("");
    h.world.set_transform(e, 1, 2, 0.5, 3, 4);
    struct Case {
        std::string set;
        const char* after;
    };
    // The cases change the same entity, so each starts from the result before it. In the second,
    // nil keeps x at 5 and the first scale at 3, 'x' is not a number and keeps the rotation at
    // 0.5, and '7' is converted: 5 2 0.5 3 4 becomes 5 7 0.5 3 9.
    for (const Case& c : {
             Case{"EntitySetTransform(" + id(e) + ", 5)", "5 2 0.5 3 4"},
             {"EntityApplyTransform(" + id(e) + ", nil, '7', 'x', nil, 9)", "5 7 0.5 3 9"},
             {"EntitySetTransform(" + id(e) + ", 1, 2, 0.25, 1, 1)", "1 2 0.25 1 1"},
         }) {
        EXPECT_EQ(h.show(c.set), "") << c.set;
        EXPECT_EQ(h.show("EntityGetTransform(" + id(e) + ")"), c.after) << c.set;
    }
    EXPECT_EQ(h.show("EntitySetTransform(4242, 5)"), "");
    EXPECT_EQ(h.show("EntityGetTransform(4242)"), "0 0 0 1 1") << "a missing entity stays missing";
}

TEST(LuaEntityApiQueries, FirstHitboxCentre) {
    ApiHost h;
    EntityRuntime& w = h.world;
    const int e = w.create_entity("");
    w.set_transform(e, 100, 50, 1.2, 2, 3);
    const int bare = w.create_entity("");
    w.set_transform(bare, 8, 9, 0, 1, 1);
    // Created before the other hitbox, so it would be the first one if disabled hitboxes counted.
    const int off = w.create_component(e, "HitboxComponent", {{"aabb_min_x", "-40"}, {"aabb_max_x", "-30"}});
    w.set_component_enabled(off, false);
    w.create_component(e, "HitboxComponent",
                       {{"aabb_min_x", "-4"}, {"aabb_max_x", "6"}, {"aabb_min_y", "-2"}, {"aabb_max_y", "0"}});
    // The local centre is ((-4 + 6) / 2, (-2 + 0) / 2) = (1, -1). Scaled by (2, 3) it is (2, -3),
    // and added to (100, 50) it gives 102 47.
    EXPECT_EQ(h.show("EntityGetFirstHitboxCenter(" + id(e) + ")"), "102 47")
        << "scaled, not rotated, the disabled one skipped";
    // An entity without a hitbox answers with its own position; a missing entity gives nil
    // instead.
    EXPECT_EQ(h.show("EntityGetFirstHitboxCenter(" + id(bare) + ")"), "8 9");
    EXPECT_EQ(h.show("EntityGetFirstHitboxCenter(4242)"), "nil");
    ApiHost no_world(LuaHostKind::AreaBuild, false);
    EXPECT_EQ(no_world.show("EntityGetFirstHitboxCenter(1)"), "nil");
}

TEST(LuaEntityApiQueries, RadiusTagAndClosest) {
    ApiHost h;
    EntityRuntime& w = h.world;
    const int on_border = w.create_entity("");
    // Exactly 10 from the origin, as 36 + 64 = 100, and counted as inside. With 8.01 the next
    // entity is just too far.
    w.set_transform(on_border, 6, 8, 0, 1, 1);
    const int outside = w.create_entity("");
    w.set_transform(outside, 6, 8.01, 0, 1, 1);
    const int left = w.create_entity("");
    // left and right are both 3 away from the origin; the closest query settles the tie for left,
    // which was created first.
    w.set_transform(left, -3, 0, 0, 1, 1);
    const int right = w.create_entity("");
    w.set_transform(right, 3, 0, 0, 1, 1);
    for (int e : {on_border, left, right}) w.add_tag(e, "kr_mark");
    w.add_tag(outside, "kr_far");
    // The world state entity lies within the radius as well, so the query without a tag lists it,
    // ahead of the others.
    const int world_state = w.world_state_entity();
    const std::string near = "{" + id(world_state) + "," + id(on_border) + "," + id(left) + "," + id(right) + "}";
    struct Case {
        const char* call;
        std::string shown;
    };
    for (const Case& c : {
             // The sign of the radius does not matter: -10 finds the same entities as 10.
             Case{"EntityGetInRadius(0, 0, 10)", near},
             {"EntityGetInRadius(0, 0, -10)", near},
             {"EntityGetInRadiusWithTag(0, 0, 10, 'kr_mark')",
              "{" + id(on_border) + "," + id(left) + "," + id(right) + "}"},
             {"EntityGetInRadiusWithTag(0, 0, 10, 'kr_none')", "{}"},
             {"EntityGetWithTag('kr_far')", "{" + id(outside) + "}"},
             {"EntityGetClosestWithTag(0, 0, 'kr_mark')", id(left)},
             {"EntityGetClosestWithTag(5, 7, 'kr_mark')", id(on_border)},
             {"EntityGetClosestWithTag(0, 0, 'kr_none')", "0"},
         })
        EXPECT_EQ(h.show(c.call), c.shown) << c.call;
    EXPECT_EQ(h.show("#EntityGetWithTag('')"), id(int(w.entities_with_tag("").size())));
    EXPECT_FALSE(w.script_query_active);

    ApiHost no_world(LuaHostKind::BiomeMapScript, false);
    for (const char* call : {"EntityGetInRadius(0, 0, 10)", "EntityGetInRadiusWithTag(0, 0, 10, 'a')",
                             "EntityGetWithTag('')", "EntityGetClosestWithTag(0, 0, '')"})
        EXPECT_EQ(no_world.show(call), std::string(call).find("Closest") != std::string::npos ? "0" : "{}") << call;
}

TEST(LuaEntityApiQueries, QueriesRunInsideTheScriptQueryScope) {
    ApiHost h;
    h.world.add_tag(h.world.create_entity(""), "kr_twin");
    std::vector<bool> active_during;
    bool raise = false;
    // Called while a query runs, so it can see the flag from inside. raise is captured by
    // reference, which lets the same callback throw later on.
    h.world.callbacks.materialize_projectile_twins = [&](const std::string&, double, double, double) {
        // Recorded before the throw, so the queries that raise count too: 3 + 3 = 6 at the end.
        active_during.push_back(h.world.script_query_active);
        if (raise) throw std::runtime_error("twins failed");
    };
    h.run(
        "EntityGetWithTag('kr_twin') EntityGetInRadiusWithTag(0, 0, 5, 'kr_twin') "
        "EntityGetClosestWithTag(0, 0, 'kr_twin')");
    EXPECT_EQ(active_during, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(h.world.script_query_active);

    raise = true;
    for (const char* call :
         {"EntityGetWithTag('kr_twin')", "EntityGetInRadius(0, 0, 5)", "EntityGetClosestWithTag(0, 0, 'kr_twin')"}) {
        // The exception reaches Lua as an ordinary error. The flag must be cleared on this path
        // too, or later work would seem to run inside a query.
        EXPECT_NE(h.error(call).find("C++ exception"), std::string::npos) << call;
        EXPECT_FALSE(h.world.script_query_active) << call << ": the flag is off after a query that raised";
    }
    h.run("EntityGetTransform(1) EntityGetFirstHitboxCenter(1)");
    EXPECT_EQ(active_during.size(), 6u) << "the other functions leave the flag alone";
}

TEST(LuaEntityApiQueries, DamageNeedsSevenArgumentsAndConversionTakesIndices) {
    ApiHost h;
    struct Hit {
        int entity;
        double amount;
        std::string type, description, ragdoll;
        double ix, iy;
        int responsible;
        double x, y, knockback;
    };
    std::vector<Hit> hits;
    h.world.callbacks.inflict_damage = [&](int entity, double amount, const std::string& type,
                                           const std::string& description, const std::string& ragdoll, double ix,
                                           double iy, int responsible, double x, double y, double knockback) {
        hits.push_back({entity, amount, type, description, ragdoll, ix, iy, responsible, x, y, knockback});
    };
    h.run("EntityInflictDamage(5, 0.5, 'DAMAGE_FIRE', 'burnt', 'NONE', 3)");
    EXPECT_TRUE(hits.empty()) << "six arguments do nothing";
    // Seven arguments are the least that work. The id 5.9 is cut to 5, and optional arguments left
    // out arrive as 0.
    h.run("EntityInflictDamage(5.9, 0.5, 'DAMAGE_FIRE', 'burnt', 'NONE', 3, 4)");
    // Text and numbers convert both ways: '2' becomes the amount 2, the number 7 becomes a
    // description, and 9.7 is cut to 9.
    h.run("EntityInflictDamage(6, '2', 'DAMAGE_MELEE', 7, 'NORMAL', 0, -1, 9.7, 10, 20, 30)");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].entity, 5);
    EXPECT_EQ(hits[0].amount, 0.5);
    EXPECT_EQ(hits[0].type, "DAMAGE_FIRE");
    EXPECT_EQ(hits[0].ix, 3);
    EXPECT_EQ(hits[0].iy, 4);
    EXPECT_EQ(hits[0].responsible, 0);
    EXPECT_EQ(hits[0].x, 0) << "(0, 0) stands for the entity's own position";
    EXPECT_EQ(hits[0].knockback, 0);
    EXPECT_EQ(hits[1].amount, 2);
    EXPECT_EQ(hits[1].description, "7");
    EXPECT_EQ(hits[1].responsible, 9);
    EXPECT_EQ(hits[1].x, 10);
    EXPECT_EQ(hits[1].y, 20);
    EXPECT_EQ(hits[1].knockback, 30);

    std::vector<std::pair<int, int>> conversions;
    h.world.callbacks.convert_material_everywhere = [&](int from, int to) { conversions.emplace_back(from, to); };
    // Fractions are cut towards zero, so -1.5 gives -1 and not -2. The text '4' is read as a
    // number, and nil gives 0.
    h.run("ConvertMaterialEverywhere(3.7, '4') ConvertMaterialEverywhere(-1.5, nil)");
    EXPECT_EQ(conversions, (std::vector<std::pair<int, int>>{{3, 4}, {-1, 0}}));

    ApiHost no_world(LuaHostKind::ChunkSpawn, false);
    // Without a world these two return nothing, while the two getters below answer 0.
    for (const char* call : {"EntityInflictDamage(1, 1, '', '', '', 0, 0)", "ConvertMaterialEverywhere(1, 2)"})
        EXPECT_EQ(no_world.show(call), "") << call;
    EXPECT_EQ(no_world.show("EntityGetHerdRelation(1, 2)"), "0");
    EXPECT_EQ(no_world.show("EntityGetWandCapacity(1)"), "0");
}

}  // namespace
}  // namespace kr::test

// The game family's entity functions and the entity family's game functions,
// called from Lua on an entity runtime host with recording callbacks and
// hooks, and on a host without an entity world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "entities/entity_api_tables.h"
#include "entities/entity_runtime.h"
#include "entities/lua_api_families.h"
#include "entity_test_support.h"
#include "lua/lua_host.h"
#include "lua/shared_state.h"

namespace kr {
namespace {

// select('#') counts nil values too, so a trailing nil shows as "nil", while a call without
// results gives an empty text. The extra brackets around select keep just one value of those it
// returns.
constexpr const char* kShow = R"(
function kr_show(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end
    return table.concat(parts, ",")
end
)";

template <class... Args>
std::string string_format(const char* format, Args... args) {
    // Longer texts are cut to 255 characters. The arguments go through C varargs, so a std::string
    // has to be passed as c_str().
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::unique_ptr<Wak> game_archive() {
    // kr_hits is the text with placeholders that the text tests fill in.
    return test::make_archive({{"data/translations/common.csv",
                                ",en,de,\nkr_title,The cave,Die Hoehle,\nkr_hero,Mira,Mira,\nkr_hits,$0 hits $1,,\n"}});
}

void bind_tables(LuaHost& host) {
    // Both hosts are bound with the same kind and the same tables, so a difference in their
    // answers comes from the entity world alone. kr_show is loaded here because Lua globals belong
    // to one host.
    bind_api(host, LuaHostKind::EntityRuntime, ApiFamily::Game, game_entities_api());
    bind_api(host, LuaHostKind::EntityRuntime, ApiFamily::Entity, entity_game_api());
    std::string error;
    EXPECT_TRUE(host.run_string(kShow, "show", &error)) << error;
}

// The results of a Lua expression list, each through tostring, joined by ",".
std::string show(LuaHost& host, const std::string& expression) {
    std::string error;
    // run_string reports only success or failure, so the text is passed out through a global. An
    // error comes back as text and makes the comparison fail with the Lua message in it.
    if (!host.run_string("kr_out = kr_show(" + expression + ")", "probe", &error)) return "error: " + error;
    lua_getglobal(host.L, "kr_out");
    // Copied before the pop: Lua keeps the string's memory valid only while the value is still
    // reachable. kr_show returns a string even for no results, so the pointer is not null.
    std::string out = lua_tostring(host.L, -1);
    lua_pop(host.L, 1);
    return out;
}

// The member order matters: the host is built from the archive and the seed, and the runtime from
// the host, so they are destroyed the other way round.
struct GameApiWorld : ::testing::Test {
    std::unique_ptr<Wak> wak = game_archive();
    SeedState seed;
    LuaHost host{*wak, &seed};
    std::unique_ptr<EntityRuntime> rt = make_entity_runtime(*wak, host);
    LuaHost bare{*wak, &seed};  // no entity world

    void SetUp() override {
        bind_tables(host);
        bind_tables(bare);
    }
    int entity_at(const std::string& name, double x, double y) {
        const int id = rt->create_entity(name);
        // The position is written straight into the entity, without set_transform.
        rt->find_entity(id)->x = x;
        rt->find_entity(id)->y = y;
        return id;
    }
    // The component must exist, since its pointer is used without a check.
    std::string field(int component, const std::string& name) { return rt->find_component(component)->fields[name]; }
};

using LuaEntityApiGame = GameApiWorld;

TEST_F(LuaEntityApiGame, IdsNamesAndTheClosestEntity) {
    // The ids start with the world-state entity at 65536.
    EXPECT_EQ(show(host, "EntitiesGetMaxID()"), "65536");  // only the world-state entity
    EXPECT_EQ(show(host, "EntityGetClosest(0, 0)"), "0");  // the world-state entity is never found
    // a and b share a name and lie equally far from the origin, which gives both the tie and the
    // lookup by name two candidates. c has an empty name.
    const int a = entity_at("twin", 10, 0), b = entity_at("twin", -10, 0), c = entity_at("", 50, 50);
    const int newest = entity_at("late", 0, 0);
    // Killed at the very point that is asked about, so a search that still saw it would return it
    // at distance 0.
    rt->kill_entity(newest);
    EXPECT_EQ(show(host, "EntitiesGetMaxID()"), std::to_string(newest));  // killing does not lower it

    struct Case {
        const char* call;
        int expected;
    } cases[] = {
        {"EntityGetClosest(0, 0)", a},  // a tie keeps the lower id; the killed one at (0, 0) is skipped
        {"EntityGetClosest(-9, 1)", b},   {"EntityGetClosest(40, 40)", c},  {"EntityGetWithName('twin')", a},
        {"EntityGetWithName('Twin')", 0}, {"EntityGetWithName('late')", 0}, {"EntityGetWithName('')", c},
    };
    // (-9, 1) is nearest to b at (-10, 0). Names are compared with their case, so 'Twin' finds
    // nothing, and an empty name finds the entity whose name is empty.
    for (const Case& k : cases) EXPECT_EQ(show(host, k.call), std::to_string(k.expected)) << k.call;
}

TEST_F(LuaEntityApiGame, WormAttractorsAndHotspots) {
    // The one at (30, 40) is 50 away from the origin and the other 500; it is created second, so
    // the answer cannot come from the order.
    const int far = entity_at("", 500, 0), worm = entity_at("", 30, 40);
    rt->create_component(far, "WormAttractorComponent", {{"radius", "8"}});
    rt->create_component(worm, "WormAttractorComponent", {{"radius", "64"}});
    // A disabled component on the nearest entity: its radius of 99 must not be reported in place
    // of 64.
    rt->create_component(worm, "WormAttractorComponent", {{"radius", "99"}, {"_enabled", "0"}});
    const std::string w = std::to_string(worm);
    // Both functions search the same component type; this one gives the radius as well, the other
    // just the entity and its position.
    EXPECT_EQ(show(host, "EntityGetClosestWormDetractor(0, 0)"), w + ",30,40,64");
    EXPECT_EQ(show(host, "EntityGetClosestWormAttractor(0, 0)"), w + ",30,40");

    const int e = entity_at("", 100, 200);
    // The scale of 2 shows in the third argument of EntityGetHotspot: with true the offset (3, -4)
    // is scaled and added to the position, 100 + 6 = 106 and 200 - 8 = 192. With false it comes
    // back as stored.
    rt->set_transform(e, 100, 200, 0, 2, 2);
    rt->create_component(e, "HotspotComponent", {{"_tags", "hand"}, {"offset.x", "3"}, {"offset.y", "-4"}});
    rt->create_component(e, "HotspotComponent", {{"_tags", "foot"}, {"offset.y", "5"}, {"_enabled", "0"}});
    const std::string id = std::to_string(e);
    struct Case {
        std::string args;
        const char* expected;
    } cases[] = {
        {id + ", 'hand', false", "3,-4"},      {id + ", 'hand', true", "106,192"},
        {id + ", 'foot', false, true", "0,5"},  // offset.x not stored
        {id + ", 'foot', false", ""},           // disabled and not asked for
        {id + ", 'head', true", ""},
    };
    // A tag that matches no hotspot gives no results at all, not a zero offset.
    for (const Case& k : cases) EXPECT_EQ(show(host, "EntityGetHotspot(" + k.args + ")"), k.expected) << k.args;
}

TEST_F(LuaEntityApiGame, DamageFromMaterialEditsBothLists) {
    struct Case {
        const char* material;
        const char* damage;
        const char* names;
        const char* amounts;
    } cases[] = {
        {"lava", "2", "acid,lava", "0.5,2"},
        {"water", "0.25", "acid,lava,water", "0.5,0,0.25"},
    };
    for (const Case& k : cases) {
        const int e = rt->create_entity("");
        // The two lists start with different lengths, two names and one amount. Lava is the second
        // name, so its 2 becomes the second amount; water is appended third, and lava's missing
        // amount is filled with 0 to keep the lists in step.
        const int dm =
            rt->create_component(e, "DamageModelComponent",
                                 {{"materials_that_damage", "acid,lava"}, {"materials_how_much_damage", "0.5"}});
        // This model has neither list, so it ends with just the one material and its amount.
        const int off = rt->create_component(e, "DamageModelComponent", {{"_enabled", "0"}});
        show(host, "EntitySetDamageFromMaterial(" + std::to_string(e) + ", '" + k.material + "', " + k.damage + ")");
        EXPECT_EQ(field(dm, "materials_that_damage"), k.names) << k.material;
        EXPECT_EQ(field(dm, "materials_how_much_damage"), k.amounts) << k.material;
        EXPECT_EQ(field(off, "materials_that_damage"), k.material);  // disabled models are edited too
        EXPECT_EQ(field(off, "materials_how_much_damage"), k.damage);
    }
}

TEST_F(LuaEntityApiGame, RequestsGoThroughTheHooksOnlyWhenInstalled) {
    std::vector<std::string> calls;
    auto record = [&calls](std::string text) { calls.push_back(std::move(text)); };
    // Numbers for ids and counts are cut to whole ones, 5.9 to 5 and 2.9 to 2, while amounts keep
    // their fraction. In the last call the number 1 counts as true and nil as false.
    struct Case {
        const char* call;
        const char* expected;
    } cases[] = {
        {"EntityIngestMaterial(5.9, 3, 0.5)", "ingest 5 3 0.5"},
        {"EntityRemoveIngestionStatusEffect(5, 'WET')", "ingestion 5 WET"},
        {"EntityRemoveStainStatusEffect(5, 'WET', 2.9)", "stain 5 WET 2"},
        {"EntityAddRandomStains(5, 4, 10)", "stains 5 4 10"},
        {"EntityRefreshSprite(5, 6)", "sprite 5 6"},
        {"EntityConvertToMaterial(5, 'gold', false, 1, nil, 7, 8)", "convert 5 gold 0 1 0 7 8"},
    };
    for (const Case& k : cases) show(host, k.call);  // every hook empty: nothing happens
    // The host without a world gets one call too; it must neither fail nor record anything.
    show(bare, cases[0].call);
    EXPECT_TRUE(calls.empty());

    EntityHostHooks& h = rt->hooks;
    h.ingest_material = [&](int e, int m, double a) { record(string_format("ingest %d %d %g", e, m, a)); };
    h.remove_ingestion_status = [&](int e, const std::string& s) {
        record(string_format("ingestion %d %s", e, s.c_str()));
    };
    h.remove_stain_status = [&](int e, const std::string& s, int v) {
        record(string_format("stain %d %s %d", e, s.c_str(), v));
    };
    h.add_random_stains = [&](int e, int m, double a) { record(string_format("stains %d %d %g", e, m, a)); };
    h.refresh_sprite = [&](int e, int c) { record(string_format("sprite %d %d", e, c)); };
    // The flags are printed as 0 or 1, so the expected text shows how each Lua value was read.
    h.convert_entity_to_material = [&](int e, const std::string& m, bool f3, bool f4, bool f5, double n6, double n7) {
        record(string_format("convert %d %s %d %d %d %g %g", e, m.c_str(), f3, f4, f5, n6, n7));
    };
    for (const Case& k : cases) {
        calls.clear();
        // The empty text means that the call returned no values to Lua.
        EXPECT_EQ(show(host, k.call), "") << k.call;
        // Stops the test before calls[0] is read when nothing was recorded.
        ASSERT_EQ(calls.size(), 1u) << k.call;
        EXPECT_EQ(calls[0], k.expected);
    }
}

TEST_F(LuaEntityApiGame, NoWorldGivesTheDefaults) {
    struct Case {
        const char* call;
        const char* expected;
    } cases[] = {
        {"EntitiesGetMaxID()", "0"},
        {"EntityGetClosest(0, 0)", "nil"},
        {"EntityGetWithName('world_state')", "0"},
        {"EntityGetHerdRelationSafe(1, 2)", "0"},
        {"EntityGetHotspot(1, '', false)", ""},
        {"EntityGetClosestWormDetractor(0, 0)", ""},
        {"EntitySetDamageFromMaterial(1, 'acid', 1)", ""},
    };
    // The defaults differ by function: nil for the closest entity, 0 for ids and relations, and no
    // values at all where the function has several results or none.
    for (const Case& k : cases) EXPECT_EQ(show(bare, k.call), k.expected) << k.call;
}

// The family binder gives a world-generation host the entity family's game
// functions but leaves the game family on the counting stub.
TEST_F(LuaEntityApiGame, WorldGenerationHostsKeepTheStub) {
    LuaHost chunk{*wak, &seed};
    // Binds by host kind, as opposed to bind_tables, which gives both families to the hosts above.
    // kr_show therefore has to be loaded separately.
    bind_entity_families(chunk, LuaHostKind::ChunkSpawn);
    std::string error;
    ASSERT_TRUE(chunk.run_string(kShow, "show", &error)) << error;
    EXPECT_EQ(show(chunk, "EntityGetClosest(0, 0)"), "");
    // The stub returns nothing and counts calls by name, so the count of 1 proves that the call
    // landed there.
    EXPECT_EQ(chunk.stub_calls["EntityGetClosest"], 1);
    EXPECT_EQ(show(chunk, "GameTextGet('$kr_title')"), "The cave");
    EXPECT_EQ(show(chunk, "GameGetCameraPos()"), "0,0");
    // GameTextGet has a real binding on this host, so the stub has no entry for it.
    EXPECT_EQ(chunk.stub_calls.count("GameTextGet"), 0u);
}

using LuaGameApiEntityFamily = GameApiWorld;

TEST_F(LuaGameApiEntityFamily, AnswersWithAndWithoutAWorld) {
    // The death count is not part of the fixture: both hosts see it, and it has to be set back to
    // 0 below or later tests would start with 3.
    set_death_count(3);
    struct Case {
        const char* call;
        const char* expected;
        const char* without_world;
    } cases[] = {
        {"GameGetPotionColorUint({})", "4282417344", "4282417344"},
        {"GameVecToPhysicsVec(15, '-20')", "1.5,-2", "1.5,-2"},
        {"StatsGlobalGetValue('death_count')", "3", "3"},
        {"StatsGlobalGetValue('kills')", "0", "0"},
        {"StatsGlobalGetValue(5)", "0", "0"},
        {"GameTextGet('$kr_title')", "The cave", "The cave"},
        {"GameGetCameraPos()", "522,308", "0,0"},
        {"GameGetCameraBounds()", "10,20,1024,576", "0,0,0,0"},
        {"IsPlayer(kr_player)", "true", "false"},
        {"GameGetFrameNum()", "7", "0"},
        {"GameGetWorldStateEntity()", "65536", "0"},
        {"GameGetVelocityCompVelocity(kr_player)", "3,0", "0,0"},
        {"GameGetGameEffectCount(kr_player, 'X')", "0", "0"},
    };
    // The camera position is the middle of these bounds: 10 + 1024 / 2 = 522 and 20 + 576 / 2 =
    // 308.
    rt->callbacks.camera_bounds = [](double& x, double& y, double& w, double& h) { x = 10, y = 20, w = 1024, h = 576; };
    rt->set_frame(7);
    const int player = rt->create_entity("player");
    rt->add_tag(player, "player_unit");
    // "fast" is not a number and reads as 0, which gives the expected "3,0". The second
    // VelocityComponent with 9 shows that the first one is used.
    rt->create_component(player, "VelocityComponent", {{"mVelocity.x", "3"}, {"mVelocity.y", "fast"}});
    rt->create_component(player, "VelocityComponent", {{"mVelocity.x", "9"}});
    for (LuaHost* h : {&host, &bare}) {
        // Both hosts get the same id under one name, so the calls can be shared. To the host
        // without a world the id means nothing, and IsPlayer answers false.
        lua_pushnumber(h->L, player);
        lua_setglobal(h->L, "kr_player");
    }
    for (const Case& k : cases) {
        // The second vector component is passed as the text '-20' and is still read as a number;
        // the conversion divides by 10.
        EXPECT_EQ(show(host, k.call), k.expected) << k.call;
        EXPECT_EQ(show(bare, k.call), k.without_world) << k.call;
    }
    set_death_count(0);
    // A new effect entity holds the effect's component.
    const char* load =
        "(function() local c, e = GetGameEffectLoadTo(kr_player, 'X', false) "
        "return c == GameGetGameEffect(kr_player, 'X'), e == EntitiesGetMaxID() end)()";
    // The Lua function runs at once and compares its two results: the component must be the one
    // GameGetGameEffect finds, and the entity must be the newest.
    EXPECT_EQ(show(host, load), "true,true");
    // The same count was 0 in the table above, before the effect was loaded.
    EXPECT_EQ(show(host, "GameGetGameEffectCount(kr_player, 'X')"), "1");
    // Without a world there is no component and no entity, so nil and 0 are returned and nothing
    // is raised as an error.
    EXPECT_EQ(show(bare, "GetGameEffectLoadTo(kr_player, 'X', true)"), "nil,0");
}

TEST_F(LuaGameApiEntityFamily, TextPlaceholders) {
    // A key is looked up first, then its placeholders are filled from the arguments in order.
    // Arguments that are keys are translated as well: '$kr_hero' becomes Mira, while an unknown
    // key stays as written. A placeholder without an argument becomes empty.
    struct Case {
        const char* args;
        const char* expected;
    } cases[] = {
        {"'$kr_missing'", "$kr_missing"},
        {"''", ""},
        {"'Hit $0!', 'you'", "Hit you!"},
        {"'Hit $0!'", "Hit !"},
        {"'$0 and $0 $1', 'x'", "x and x "},
        {"'$kr_hits', '$kr_hero', '$kr_nothing'", "Mira hits $kr_nothing"},
        {"'$0', '$0x'", "$0x"},    // an inserted text is not searched again for its own placeholder
        {"'$0', '$1', 'b'", "b"},  // but later placeholders are
        {"'$9$10', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11", "1020"},  // no digit above 9: "$10" is "$1" and "0"
    };
    // In the last case "$9" is the tenth argument, 10, and "$1" the second, 2, followed by a plain
    // 0, which makes "1020".
    for (const Case& k : cases) {
        EXPECT_EQ(show(bare, std::string("GameTextGet(") + k.args + ")"), k.expected) << k.args;
        // The second function must give the same texts, and on the host with a world, so neither
        // the name nor the world changes the result.
        EXPECT_EQ(show(host, std::string("GameTextGetTranslatedOrNot(") + k.args + ")"), k.expected) << k.args;
    }
}

TEST_F(LuaGameApiEntityFamily, ShootProjectileSendsTheMessageByArgumentCount) {
    std::vector<std::string> shots;
    rt->callbacks.shoot_projectile = [&](int shooter, double x, double y, double tx, double ty, int projectile,
                                         bool send) {
        shots.push_back(string_format("%d %g %g %g %g %d %d", shooter, x, y, tx, ty, projectile, send));
    };
    // A missing seventh argument means true, but an explicit nil means false, so the binding has
    // to look at the number of arguments and not just at the value. 0 is true, as usual in Lua.
    // Ids are cut towards zero, -5.9 to -5.
    struct Case {
        const char* args;
        const char* expected;
    } cases[] = {
        {"2.9, 1, 2, 3, 4, -5.9", "2 1 2 3 4 -5 1"},
        {"2, 1, 2, 3, 4, 5, nil", "2 1 2 3 4 5 0"},
        {"2, 1, 2, 3, 4, 5, false", "2 1 2 3 4 5 0"},
        {"2, 1, 2, 3, 4, 5, 0", "2 1 2 3 4 5 1"},
    };
    for (const Case& k : cases) {
        shots.clear();
        show(host, std::string("GameShootProjectile(") + k.args + ")");
        show(bare, std::string("GameShootProjectile(") + k.args + ")");
        // The call is made on both hosts, and the one without a world must add no shot.
        ASSERT_EQ(shots.size(), 1u) << k.args;
        EXPECT_EQ(shots[0], k.expected);
    }
}

TEST_F(LuaGameApiEntityFamily, MainMaterialOfTheInventory) {
    // Index 0 is air; "box" is a rigid-body material.
    const std::vector<std::string> names = {"air", "water", "sand", "box"};
    host.material_briefs = [&names] {
        std::vector<LuaHost::MaterialBrief> briefs;
        for (const std::string& n : names) briefs.push_back({n, 0, false, false, {}});
        // These tags are what sets "box" apart from the other materials; the briefs are otherwise
        // the same but for the name.
        briefs[3].tags = {"[solid]", "box2d"};
        return briefs;
    };
    // The flag is Lua text put after the entity id. Left out or true, rigid-body materials are
    // passed over, so water wins with 20 against 30. With false or nil the box counts and wins.
    struct Case {
        const char* mix;
        const char* flag;
        int expected;
    } cases[] = {
        {"water:20;sand:20", "", 1},  // equal amounts: the first listed
        {"sand:5;water:20", "", 1},        {"water:0;sand:-3", "", 0},
        {"air:90;mud:50;sand:1", "", 2},  // air and unknown names never win
        {"box:30;water:20", "", 1},        {"box:30;water:20", ", true", 1},
        {"box:30;water:20", ", false", 3}, {"box:30;water:20", ", nil", 3},
    };
    const int e = rt->create_entity("flask");
    const int inventory = rt->create_component(e, "MaterialInventoryComponent", {});
    const std::string call = "GetMaterialInventoryMainMaterial(" + std::to_string(e);
    // Asked before material_index is set: names cannot be turned into numbers yet, so the answer
    // is 0.
    EXPECT_EQ(show(host, call + ")"), "0");  // no material index service
    host.material_index = [&names](const std::string& name) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return int(i);
        // The answer for a name outside the list, such as "mud" in the cases, which keeps its 50
        // from winning over 1 of sand.
        return -1;
    };
    for (const Case& k : cases) {
        // Each case rewrites the stored mix of the same component, so the function must read it
        // anew on each call.
        rt->find_component(inventory)->fields["count_per_material_type.mix"] = k.mix;
        EXPECT_EQ(show(host, call + k.flag + ")"), std::to_string(k.expected)) << k.mix << k.flag;
    }
    // An entity without an inventory component gives 0 as well.
    EXPECT_EQ(show(host, "GetMaterialInventoryMainMaterial(" + std::to_string(rt->create_entity("")) + ")"), "0");
}

TEST_F(LuaGameApiEntityFamily, ForceOnAreaCallsEachBodyProtected) {
    std::vector<std::string> pushed;
    std::string box;
    rt->callbacks.bodies_in_box = [&box](double x0, double y0, double x1, double y1) {
        box = string_format("%g %g %g %g", x0, y0, x1, y1);
        std::vector<IEntityWorld::BodyInfo> bodies;
        // After the entity come mass 2, position (1, 2), velocity (3, 4) and spin 5, in the order
        // kr_force takes them. Entity 11 is listed twice, as an entity with two bodies would be.
        for (int entity : {11, 12, 13, 14, 15, 11}) bodies.push_back({entity, 2, 1, 2, 3, 4, 5});
        return bodies;
    };
    rt->callbacks.push_entity_bodies = [&pushed](int entity, double fx, double fy) {
        // NaN is written as a fixed word because printf may print it with or without a sign,
        // depending on the platform.
        pushed.push_back(std::isnan(fx) ? string_format("%d NaN %g", entity, fy)
                                        : string_format("%d %g %g", entity, fx, fy));
    };
    std::string error;
    // The third and fourth results of kr_force are the force. Entity 12 raises an error, 13
    // returns nothing and 14 a zero force; none of these is pushed, and the error does not end the
    // loop. The call that gets a text in place of a function does nothing.
    ASSERT_TRUE(host.run_string(R"(
        function kr_force(entity, mass, x, y, vx, vy, spin)
            if entity == 12 then error("no force for this one") end
            if entity == 13 then return end
            if entity == 14 then return 1, 1, 0, 0, 1 end
            if entity == 15 then return 0, 0, 0 / 0, 0 end
            return 0, 0, mass + x + y, vx + vy + spin, 0
        end
        PhysicsApplyForceOnArea(kr_force, 'unread', 1, 2, 3, 4)
        PhysicsApplyForceOnArea('not a function', 0, 1, 2, 3, 4)
    )",
                                "force", &error))
        << error;
    // The box is taken from the third to sixth arguments, in the order given.
    EXPECT_EQ(box, "1 2 3 4");
    ASSERT_EQ(pushed.size(), 3u);
    // The force is made from the body's values to show that they arrive in order: 2 + 1 + 2 = 5
    // and 3 + 4 + 5 = 12.
    EXPECT_EQ(pushed[0], "11 5 12");
    EXPECT_EQ(pushed[1], "15 NaN 0");  // a NaN force counts as not zero
    EXPECT_EQ(pushed[2], "11 5 12");   // a second body of the same entity pushes it again
    // The Lua stack must be empty again, also after the call that failed; values left behind would
    // pile up with each body.
    EXPECT_EQ(lua_gettop(host.L), 0);
}

}  // namespace
}  // namespace kr

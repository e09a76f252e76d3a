/*
 * Exercises the spawn records a host keeps when scripts create things. Entity records refer to an
 * XML template, whose components get ids on request and can have values overridden per record;
 * pixel scenes and background sprites are recorded by running script code. The expected ids depend
 * on call order, since records and components draw from one counter.
 */
#include <gtest/gtest.h>

#include "lua_test_game.h"

namespace kr::test {
namespace {

int record_entity(LuaHost& host, const std::string& file) {
    SpawnRecord r;
    r.file = file;
    r.id = host.next_spawn_id++;
    host.record_spawn(std::move(r));
    // The record was moved from, so the id is read back from the end of the list.
    return host.spawns.back().id;
}

TEST(LuaHostSpawns, TemplatesAndIds) {
    TestHost t;
    const int e = record_entity(t.host, "data/test/with_base.xml");
    EXPECT_EQ(e, 1000);
    const std::vector<ComponentDef>& templ = t.host.spawn_template("data/test/with_base.xml");
    // The base's CompA and CompB come first, then the file's own CompA; CompC, inside a nested
    // Entity, is left out.
    ASSERT_EQ(templ.size(), 3u);
    EXPECT_EQ(templ[0].type, "CompA");
    EXPECT_EQ(templ[1].type, "CompB");
    EXPECT_EQ(templ[2].type, "CompA");
    // A child element's attributes are flattened to "Inner.v", but only one level deep, so Deeper
    // is dropped.
    EXPECT_EQ(templ[2].attrs.at("Inner.v"), "9");
    EXPECT_EQ(templ[2].attrs.count("Deeper.w"), 0u);

    const std::vector<int> a = t.host.spawn_component_ids(e, "CompA", "");
    // Only matching components take ids: the CompB between the two gets none yet, which is why the
    // next record below is 1003.
    EXPECT_EQ(a, (std::vector<int>{1001, 1002}));
    EXPECT_EQ(t.host.spawn_component_ids(e, "CompA", ""), a);
    // Only the CompA from the base file carries the tag b, in "x,b".
    EXPECT_EQ(t.host.spawn_component_ids(e, "CompA", "b"), std::vector<int>{1001});
    EXPECT_EQ(record_entity(t.host, "data/test/base_ab.xml"), 1003);
    EXPECT_TRUE(t.host.spawn_component_ids(12345, "", "").empty());

    std::string v;
    ASSERT_TRUE(t.host.get_spawn_component_value(1002, "a", v));
    EXPECT_EQ(v, "3");
    EXPECT_FALSE(t.host.get_spawn_component_value(1002, "missing", v));
    EXPECT_FALSE(t.host.get_spawn_component_value(4242, "a", v));
    // An override is per type: both template CompA of the record see it.
    ASSERT_TRUE(t.host.set_spawn_component_value(1001, "a", "77"));
    t.host.get_spawn_component_value(1002, "a", v);
    EXPECT_EQ(v, "77");
    ASSERT_EQ(t.host.spawns[0].components.size(), 1u);
    // The override is kept as an extra component whose type has a leading "=", so it does not
    // count as a CompA.
    EXPECT_EQ(t.host.spawns[0].components[0].type, "=CompA");
    EXPECT_EQ(t.host.spawn_component_ids(e, "CompA", "").size(), 2u);
    // An empty type matches everything: three template components and the "=CompA" entry.
    EXPECT_EQ(t.host.spawn_component_ids(e, "", "").size(), 4u);
}

TEST(LuaHostSpawns, BadTemplatesAreEmpty) {
    TestHost t;
    // The file names itself as its base; the cycle ends and CompS appears once.
    const std::vector<ComponentDef>& self = t.host.spawn_template("data/test/self_base.xml");
    ASSERT_EQ(self.size(), 1u);
    EXPECT_EQ(self[0].type, "CompS");
    EXPECT_TRUE(t.host.spawn_template("data/test/broken.xml").empty());
    EXPECT_TRUE(t.host.spawn_template("data/test/absent.xml").empty());
    EXPECT_TRUE(t.host.spawn_template("").empty());
}

TEST(LuaHostSpawns, TagTest) {
    auto fields = [](const char* tags) { return std::map<std::string, std::string>{{"_tags", tags}}; };
    EXPECT_TRUE(component_fields_have_tag("b", fields("a,b")));
    EXPECT_TRUE(component_fields_have_tag("b", fields("b")));
    // Tags are compared whole, so "ab" does not match b.
    EXPECT_FALSE(component_fields_have_tag("b", fields("ab,c")));
    EXPECT_FALSE(component_fields_have_tag("b", {}));
    EXPECT_TRUE(component_fields_have_tag("", {}));
}

TEST(LuaHostSpawns, PixelScenesFromTheDemoSpawnScript) {
    TestHost t;
    std::string error;
    ASSERT_TRUE(t.host.run_file("data/scripts/biomes/kr_cavern.lua", &error)) << error;
    ASSERT_TRUE(t.host.call_function("init",
                                     {LVal::number(512), LVal::number(1024), LVal::number(512), LVal::number(512)},
                                     &error))
        << error;
    run_ok(t.host, "LoadBackgroundSprite('data/bg.png', 3, 4)");
    ASSERT_EQ(t.host.spawns.size(), 2u);
    EXPECT_EQ(t.host.spawns[0].kind, 3);
    EXPECT_EQ(t.host.spawns[0].file, "data/biome_impl/kr_cavern/hall.png");
    EXPECT_EQ(t.host.spawns[0].file2, "data/biome_impl/kr_cavern/hall_visual.png");
    EXPECT_EQ(t.host.spawns[0].file3, "data/biome_impl/kr_cavern/hall_background.png");
    EXPECT_EQ(t.host.spawns[0].x, 512);
    // This record carries no id from the counter, which starts at 1000.
    EXPECT_EQ(t.host.spawns[0].id, 0);
    EXPECT_EQ(t.host.spawns[1].file, "data/bg.png");
    EXPECT_EQ(t.host.spawns[1].file2, "");
    // The constant does not fit a signed 32-bit integer, so the key is its wrapped value, -4387.
    EXPECT_EQ(t.host.spawn_functions.at(int32_t(0xffffeeddu)), "init");
}

}  // namespace
}  // namespace kr::test

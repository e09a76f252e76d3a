// The component functions called from Lua: the text each writer stores, the
// typed, plain and pair reads, tags and member listings, on an entity runtime
// and on recorded spawns of a host without an entity world.
#include <gtest/gtest.h>

#include "component_api_host.h"

namespace kr {
namespace {

// One expectation: a Lua expression list, and the text its results must give once each has gone
// through tostring and been joined by commas. Two results 3 and 4 are therefore written "3,4", and
// an error raised by the call shows up as text starting with "error: ".
struct Case {
    std::string lua;  // "$id" stands for the component's id
    // A call with no results gives the empty text, while a single nil result gives "nil", so the
    // two can be told apart here.
    const char* want;
};

// The host base is built before the members below, so the runtime and the entity already exist
// when the component is created. GoogleTest builds a new fixture for each test, so writes in one
// test do not reach another.
struct LuaEntityApiComponents : ::testing::Test, test::ComponentApiHosts {
    // The fields are picked to hit different read rules: "only" has an x but no y, "span" is
    // stored as min and max, "truthy" has a capital letter, "list" has an empty piece, and the
    // tags are stored out of alphabetical order.
    int c = rt->create_component(entity, "KrTestComponent",
                                 {{"is_enabled", "true"},
                                  {"damage", "1"},
                                  {"visible", "2"},
                                  {"name", "abc"},
                                  {"offset.x", "3"},
                                  {"offset.y", "4"},
                                  {"only.x", "3"},
                                  {"span.min", "1"},
                                  {"span.max", "2"},
                                  {"neg", "-0.5"},
                                  {"truthy", "True"},
                                  {"list", "7,,-2,x"},
                                  {"empty_list", ""},
                                  {"_tags", "b,a"}});

    // An id of 0 stands for the fixture's component. The cases run in the order given against the
    // same state, so a case that writes is seen by the cases after it; reordering a list can
    // change its results.
    void expect_cases(std::initializer_list<Case> cases, bool world = true, int id = 0) {
        for (const Case& k : cases) {
            const std::string lua = test::with_id(k.lua, id ? id : c);
            EXPECT_EQ(run(lua, world), k.want) << lua;
        }
    }
};

// Each writer runs from Lua and the stored text is then read straight from the component's field
// map, so a reader that converts values cannot hide a wrong text.
TEST_F(LuaEntityApiComponents, WritersStoreTheirTextForms) {
    // ComponentSetValue2 stores 0.1 with the nine digits of a float, yet 16777217 (2^24 + 1, which
    // a float cannot hold) and 1e-60 (which a float would turn into 0) keep their values. The
    // plain ComponentSetValue stores "0.1" for the same number and an empty text for a boolean. A
    // nil or a table stores nothing through ComponentSetValue2. Text is cut at an embedded zero
    // byte, a vector part that is not a number becomes 0, and the integer range writer does not
    // round 1.5.
    const struct {
        const char* lua;
        const char* field;
        const char* text;
    } cases[] = {
        {"ComponentSetValue2($id, 'a', 3)", "a", "3"},
        {"ComponentSetValue2($id, 'b', 0.1)", "b", "0.100000001"},
        {"ComponentSetValue2($id, 'c', true)", "c", "1"},
        {"ComponentSetValue2($id, 'd', false)", "d", "0"},
        {"ComponentSetValue2($id, 'e', 1e15)", "e", "1e+15"},
        {"ComponentSetValue2($id, 'id', 16777217)", "id", "16777217"},
        {"ComponentSetValue2($id, 'tiny', 1e-60)", "tiny", "1e-60"},
        {"ComponentSetValue2($id, 'f', -1/0)", "f", "-inf"},
        {"ComponentSetValue2($id, 'g', nil)", "g", "<absent>"},
        {"ComponentSetValue2($id, 'h', {})", "h", "<absent>"},
        {"ComponentSetValue($id, 'i', 0.1)", "i", "0.1"},
        {"ComponentSetValue($id, 'j', true)", "j", ""},
        {"ComponentSetMetaCustom($id, 'k', 'a\\0b')", "k", "a"},
        {"ComponentObjectSetValue($id, 'o', 'm', 0.25)", "o.m", "0.25"},
        {"ComponentObjectSetValue2($id, 'o', 'n', true)", "o.n", "1"},
        {"ComponentObjectSetValue2($id, 'o', 'q', 0.1)", "o.q", "0.100000001"},
        {"ComponentObjectSetValue2($id, 'o', 'p', nil)", "o.p", "<absent>"},
        {"ComponentSetValueVector2($id, 'v', 1.5, 'x')", "v.x", "1.5"},
        {"ComponentSetValueVector2($id, 'w', 1.5, 'x')", "w.y", "0"},
        {"ComponentSetValueValueRangeInt($id, 'r', 1.5, 2.5)", "r.min", "1.5"},
        {"ComponentSetValueValueRange($id, 's', 1.5, 2.5)", "s.max", "2.5"},
    };
    // A component created without fields, so that "<absent>" can only mean that the write itself
    // stored nothing.
    const int id = rt->create_component(entity, "KrTestComponent", {});
    for (const auto& k : cases) {
        const std::string lua = test::with_id(k.lua, id);
        // The writers return no values; a returned nil would read as "nil" here.
        EXPECT_EQ(run(lua), "") << lua;
        EXPECT_EQ(field(id, k.field), k.text) << lua;
    }
}

// Covers how stored text turns into Lua values, and what the readers answer for a missing field or
// for component 0, which does not exist.
TEST_F(LuaEntityApiComponents, TypedPlainAndPairReads) {
    // This type has rows in the schema table, which the last check needs: the field it reads is
    // not given here.
    const int model = rt->create_component(entity, "DamageModelComponent", {});
    // ComponentGetValue2 picks the Lua type from the field, and returns two values for a pair:
    // "only" gives 3 and nil, as no y is stored. A missing field still yields one nil, which
    // select('#') shows. The integer read of "-0.5" is -1, not the 0 that truncation would give.
    // The boolean read accepts "true" and "1" but neither "True" nor "2". Empty strings are
    // compared inside Lua because they would be invisible in the joined text.
    expect_cases({
        {"ComponentGetValue2($id, 'is_enabled')", "true"},
        {"type(ComponentGetValue2($id, 'damage')), ComponentGetValue2($id, 'damage')", "number,1"},
        {"ComponentGetValue2($id, 'visible')", "2"},
        {"ComponentGetValue2($id, 'name')", "abc"},
        {"ComponentGetValue2($id, 'offset')", "3,4"},
        {"ComponentGetValue2($id, 'only')", "3,nil"},
        {"ComponentGetValue2($id, 'span')", "1,2"},
        {"ComponentGetValue2($id, 'mVelocity')", "0,0"},
        {"ComponentGetValue2($id, 'missing')", "nil"},
        {"select('#', ComponentGetValue2($id, 'missing'))", "1"},
        {"ComponentGetValueInt($id, 'neg')", "-1"},
        {"ComponentGetValueInt($id, 'name')", "0"},
        {"ComponentGetValueFloat($id, 'neg')", "-0.5"},
        {"ComponentGetValueFloat($id, 'missing')", "0"},
        {"ComponentGetValueBool($id, 'is_enabled'), ComponentGetValueBool($id, 'damage')", "true,true"},
        {"ComponentGetValueBool($id, 'truthy'), ComponentGetValueBool($id, 'visible')", "false,false"},
        {"ComponentGetValue($id, 'visible'), ComponentGetMetaCustom($id, 'name')", "2,abc"},
        {"ComponentGetValue($id, 'missing') == '', ComponentGetValue(0, 'name') == ''", "true,true"},
        {"ComponentGetValueVector2($id, 'offset')", "3,4"},
        {"ComponentGetValueVector2($id, 'name')", "0,0"},
        {"ComponentObjectGetValue($id, 'offset', 'y'), ComponentObjectGetValue($id, 'offset', 'z') == ''", "4,true"},
        {"ComponentObjectGetValue2($id, 'span', 'max'), ComponentObjectGetValue2($id, 'span', 'z')", "2,nil"},
        {"ComponentGetEntity($id) == " + std::to_string(entity) + ", ComponentGetEntity(0)", "true,0"},
        {"ComponentGetIsEnabled($id), ComponentGetIsEnabled(0)", "true,false"},
        {"ComponentGetTypeName($id), ComponentGetTypeName(0) == ''", "KrTestComponent,true"},
    });
    // A field that is not stored reads as its schema default.
    EXPECT_EQ(run("ComponentGetValue(" + std::to_string(model) + ", 'ragdoll_offset_x')"), "0");
}

// Where two values end up depends on what the component already stores. "span" has min and max, so
// 5 and 6 go there; "fresh" has nothing, so it becomes fresh.x and fresh.y; "damage" is a plain
// field, so it takes 9 and the 10 is dropped.
TEST_F(LuaEntityApiComponents, TwoValuesGoToARangeAVectorOrTheFieldItself) {
    run("ComponentSetValue2(" + std::to_string(c) + ", 'span', 5, 6)");
    run("ComponentSetValue2(" + std::to_string(c) + ", 'fresh', 7, 8)");
    run("ComponentSetValue2(" + std::to_string(c) + ", 'damage', 9, 10)");
    EXPECT_EQ(field(c, "span.min") + " " + field(c, "span.max"), "5 6");
    EXPECT_EQ(field(c, "fresh.x") + " " + field(c, "fresh.y"), "7 8");
    // The absent damage.x shows that a plain field is not turned into a vector.
    EXPECT_EQ(field(c, "damage") + " " + field(c, "damage.x"), "9 <absent>");
}

// The stored tag text and the listed one differ in order: listing sorts, while adding appends to
// what is stored.
TEST_F(LuaEntityApiComponents, TagsAndMemberListings) {
    // ComponentGetTags returns one string holding its own commas, so "true,false,a,b" is three
    // results. Adding 'zed' twice must leave it there once, which the listing after it confirms.
    expect_cases({
        {"ComponentHasTag($id, 'a'), ComponentHasTag($id, 'zed'), ComponentGetTags($id)", "true,false,a,b"},
        {"ComponentAddTag($id, 'zed')", ""},
        {"ComponentAddTag($id, 'zed')", ""},
        {"ComponentHasTag($id, 'zed'), ComponentGetTags($id)", "true,a,b,zed"},
        {"ComponentGetTags(0), ComponentHasTag(0, 'a')", "nil,false"},
    });
    // The new tag follows the original "b,a", so an addition does not reorder the text.
    EXPECT_EQ(field(c, "_tags"), "b,a,zed");
    // These two cases must stay in this order, as the second reads what the first removed.
    expect_cases({{"ComponentRemoveTag($id, 'zed')", ""},
                  {"ComponentHasTag($id, 'zed'), ComponentGetTags($id)", "false,a,b"}});
    // Removal rewrites the text in sorted order: "b,a,zed" becomes "a,b", not "b,a".
    EXPECT_EQ(field(c, "_tags"), "a,b");

    // Lua's pairs has no fixed order, so the keys are collected and sorted before they are
    // compared.
    const std::string keys =
        "(function(t) local k = {} for n in pairs(t) do k[#k + 1] = n end table.sort(k) return table.concat(k, ' ') "
        "end)";
    // The member list leaves out "_tags" and the dotted fields but keeps a field whose text is
    // empty. The object list needs the whole name before the dot: 'span' finds max and min,
    // whereas 'spa' finds nothing and gives nil.
    expect_cases({
        {keys + "(ComponentGetMembers($id))", "damage empty_list is_enabled list name neg truthy visible"},
        {"ComponentGetMembers($id).visible, ComponentGetMembers(0)", "2,nil"},
        {keys + "(ComponentObjectGetMembers($id, 'span'))", "max min"},
        {"ComponentObjectGetMembers($id, 'offset').y, ComponentObjectGetMembers($id, 'spa')", "4,nil"},
    });
    // Both fields here are kept out of the member list, so the answer must be an empty table. A
    // nil would make next raise an error and the case would fail.
    const int empty = rt->create_component(entity, "KrTestComponent", {{"_tags", "x"}, {"pos.x", "1"}});
    expect_cases({{"next(ComponentGetMembers($id))", "nil"}}, true, empty);
}

// Empty pieces of a list are skipped, so "7,,-2,x" has three values and not four. Positions count
// from 0, so 2 is the last one and both 3 and -1 give nil. The 'x' reads as 0 when integers are
// asked for. A stored empty text gives an empty table, but a missing field gives nil.
TEST_F(LuaEntityApiComponents, CommaListFields) {
    expect_cases({
        {"ComponentGetVectorSize($id, 'list'), ComponentGetVectorSize($id, 'missing')", "3,0"},
        {"unpack(ComponentGetVector($id, 'list', 'int'))", "7,-2,0"},
        {"unpack(ComponentGetVector($id, 'list', 'string'))", "7,-2,x"},
        {"#ComponentGetVector($id, 'empty_list', 'int'), ComponentGetVector($id, 'missing', 'int')", "0,nil"},
        {"ComponentGetVectorValue($id, 'list', 'int', 0), ComponentGetVectorValue($id, 'list', 'string', 2)", "7,x"},
        {"ComponentGetVectorValue($id, 'list', 'int', 3), ComponentGetVectorValue($id, 'list', 'int', -1)", "nil,nil"},
        {"ComponentGetVectorValue(0, 'list', 'int', 0)", "nil"},
    });
}

// The same Lua functions run on the host without a world, where values live in the recorded spawn
// and the number texts follow other rules.
TEST_F(LuaEntityApiComponents, WithoutAWorldRecordedSpawnsHoldTheFields) {
    const int crate = record_crate();
    const std::vector<int> boxes = bare.spawn_component_ids(crate, "KrBoxComponent", "");
    // The checks below index both boxes, so the test has to stop here if the count is wrong.
    ASSERT_EQ(boxes.size(), 2u);
    // Here ComponentSetValue2 writes 0.1 with 17 digits rather than nine, nil stores an empty text
    // instead of nothing, and the second of two values is dropped.
    const struct {
        const char* lua;
        const char* stored;
    } writes[] = {
        {"ComponentSetValue2($id, 'f', 0.1)", "0.10000000000000001"},
        {"ComponentSetValue2($id, 'f', nil)", ""},
        {"ComponentSetValue2($id, 'f', true)", "1"},
        {"ComponentSetValue($id, 'f', 0.1)", "0.1"},
        {"ComponentSetValue2($id, 'f', 2, 3)", "2"},
    };
    std::string text;
    // The writes share one field, each replacing the last, and the reads further down rely on the
    // final "2".
    for (const auto& w : writes) {
        const std::string lua = test::with_id(w.lua, boxes[0]);
        EXPECT_EQ(run(lua, false), "") << lua;
        // The text is compared only after the lookup succeeds; otherwise the value left by the
        // previous round could pass for this one.
        ASSERT_TRUE(bare.get_spawn_component_value(boxes[0], "f", text)) << lua;
        EXPECT_EQ(text, w.stored) << lua;
    }
    run(test::with_id("ComponentSetValueVector2($id, 'v', 4, 0.5)", boxes[0]), false);
    // Only part of the readers see recorded values. ComponentGetValue2 finds the vector 4,0.5, but
    // ComponentGetValueVector2 answers 0,0 and the object readers find nothing. The entity,
    // enabled and tag functions also give their empty answers, even though the crate file puts the
    // tag 'lid' on this box.
    expect_cases(
        {
            {"ComponentGetValue2($id, 'f'), type(ComponentGetValue2($id, 'f'))", "2,number"},
            {"ComponentGetValue2($id, 'v')", "4,0.5"},
            {"ComponentGetValue2($id, 'weight'), ComponentGetValue($id, 'weight')", "5,5"},
            {"ComponentGetValueInt($id, 'weight'), ComponentGetValueBool($id, 'f'), ComponentGetValue2($id, 'x')",
             "5,false,nil"},
            {"ComponentGetValue($id, 'x') == '', ComponentGetValue(12345, 'f') == ''", "true,true"},
            {"ComponentGetEntity($id), ComponentGetIsEnabled($id), ComponentHasTag($id, 'lid')", "0,false,false"},
            {"ComponentGetTypeName($id) == '', ComponentObjectGetValue($id, 'v', 'x') == ''", "true,true"},
            {"ComponentGetValueVector2($id, 'v')", "0,0"},
            {"ComponentObjectGetValue2($id, 'v', 'x')", "nil"},
            {"ComponentGetMembers($id), ComponentGetTags($id), ComponentGetVectorSize($id, 'weight')", "nil,nil,0"},
        },
        false, boxes[0]);
    // The override is per type: the crate's other box reads the new value too.
    EXPECT_EQ(run(test::with_id("ComponentGetValue2($id, 'f')", boxes[1]), false), "2");
    // Without a world the object and range writers run without an error but store nothing, which
    // the two lookups after the call check.
    std::string error;
    ASSERT_TRUE(
        bare.run_string(test::with_id("ComponentObjectSetValue($id, 'o', 'm', 1) ComponentObjectSetValue2($id, 'o', "
                                      "'m', 1) ComponentSetValueValueRange($id, 'r', 1, 2)",
                                      boxes[0]),
                        "t", &error))
        << error;
    EXPECT_FALSE(bare.get_spawn_component_value(boxes[0], "o.m", text));
    EXPECT_FALSE(bare.get_spawn_component_value(boxes[0], "r.min", text));
}

}  // namespace
}  // namespace kr

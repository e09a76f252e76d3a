/*
 * Checks how a material table parsed from XML text is turned into per-material records, and how
 * the CellFactory script functions answer from those records. The first test calls the C++ side
 * directly and compares records by position with the document. The second drives the same data
 * through Lua, with one host that has the material hooks and one that has not. Tags go through a
 * cache shared by hosts, so the hookless host must be asked before the other host fills it.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/material_table.h"
#include "lua/material_briefs.h"
#include "lua/material_lists.h"
#include "lua_test_game.h"

namespace kr::test {
namespace {

// Indices follow the document: 0 water ... 10 plain.
constexpr const char* kMaterials = R"(<Materials>
  <CellData name="water" cell_type="liquid" tags="[liquid],[water]" />
  <CellData name="water_static" cell_type="liquid" liquid_static="1" />
  <CellData name="spark" cell_type="liquid" is_just_particle_fx="1" />
  <CellData name="sand" liquid_sand="1" tags="[fire],[meltable]" ui_name="" />
  <CellData name="steam" cell_type="gas" liquid_static="1" />
  <CellData name="flame" cell_type="fire" ui_name="$mat_flame" />
  <CellData name="rock" cell_type="solid" solid_static_type="0" liquid_static="1" />
  <CellData name="rock_static" cell_type="solid" solid_static_type="2" />
  <CellDataChild name="rock_child" _parent="rock_static" />
  <CellData name="odd" cell_type="Liquid" liquid_sand="true" liquid_static=" 1" tags="[]" />
  <CellData name="plain" cell_type="sand" liquid_sand="01" />
</Materials>)";

// Returns the table by value, so each test parses and owns its own copy.
MaterialTable fixture_table() {
    MaterialTable table;
    table.load(kMaterials);
    return table;
}

// Row i is compared with record i, so this fixes the order as well as the contents: records follow
// the document, and a child element takes its place after its parent.
TEST(LuaModMaterials, BriefsFromTheTable) {
    const MaterialTable table = fixture_table();
    struct Case {
        const char* name;
        int kind;
        bool is_static;
        bool particle_only;
    };
    // Kinds run 0 liquid, 1 sand, 2 gas, 3 fire, 4 solid. Flags count when their text is exactly
    // "1": "odd" has liquid_sand "true" and liquid_static " 1", so it ends as kind 0 and not
    // static. "rock" shows that a solid ignores liquid_static and goes by solid_static_type, while
    // "rock_child" inherits both kind and staticness.
    const Case cases[] = {
        {"water", 0, false, false}, {"water_static", 0, true, false}, {"spark", 0, false, true},
        {"sand", 1, false, false},  {"steam", 2, true, false},        {"flame", 3, false, false},
        {"rock", 4, false, false},  {"rock_static", 4, true, false},  {"rock_child", 4, true, false},
        {"odd", 0, false, false},   {"plain", 0, false, false},
    };
    const auto briefs = material_briefs(table);
    // Has to stop the test on a mismatch, because the loop indexes both arrays by the same i.
    ASSERT_EQ(briefs.size(), std::size(cases));
    for (size_t i = 0; i < briefs.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(briefs[i].name, c.name);
        EXPECT_EQ(briefs[i].kind, c.kind) << c.name;
        EXPECT_EQ(briefs[i].is_static, c.is_static) << c.name;
        EXPECT_EQ(briefs[i].particle_only, c.particle_only) << c.name;
    }
    // Records hold tags without their brackets; the script function further down gives them back
    // with brackets.
    EXPECT_EQ(briefs[3].tags, (std::vector<std::string>{"fire", "meltable"}));

    EXPECT_EQ(material_name_at(table, 1), "water_static");
    EXPECT_EQ(material_name_at(table, -1), "");
    // The size is one past the last index, so 11 here; like -1 it yields an empty name.
    EXPECT_EQ(material_name_at(table, int(table.size())), "");
    EXPECT_EQ(material_ui_name_at(table, 3), "");  // present but empty: not the name
    EXPECT_EQ(material_ui_name_at(table, 5), "$mat_flame");
    // With no ui_name attribute the plain name stands in, unlike the empty attribute of index 3.
    EXPECT_EQ(material_ui_name_at(table, 0), "water");
    EXPECT_EQ(material_ui_name_at(table, -1), "");
}

TEST(LuaModMaterials, ListsAndTagsForScripts) {
    const MaterialTable table = fixture_table();
    // Must run before the hooked host is asked for tags, or the zero counts expected here would no
    // longer hold.
    TestHost bare;
    // A host without the hook answers empty tables and false while no host filled the cache.
    run_ok(bare.host,
           "KR_V = #CellFactory_GetAllLiquids(true, true) .. #CellFactory_GetTags(0) .. "
           "tostring(CellFactory_HasTag(0, 'water'))");
    EXPECT_EQ(global_string(bare.host, "KR_V"), "00false");

    TestHost t;
    install_material_hooks(t.host, table);
    struct Case {
        const char* expr;
        const char* text;
    };
    // The first argument lets static materials in and the second particle-only ones; when missing
    // or nil they act as true and false. HasTag takes a tag with or without brackets but matches
    // it whole, so "melt" does not find "meltable". The "[]" of index 9 counts as one empty tag,
    // which is why '' matches there and not at index 3.
    const Case cases[] = {
        {"CellFactory_GetAllLiquids()", "water,water_static,odd,plain"},
        {"CellFactory_GetAllLiquids(false)", "water,odd,plain"},
        {"CellFactory_GetAllLiquids(true, true)", "water,water_static,spark,odd,plain"},
        {"CellFactory_GetAllLiquids(nil, 1)", "water,water_static,spark,odd,plain"},
        {"CellFactory_GetAllSands()", "sand"},
        {"CellFactory_GetAllGases(false)", ""},
        {"CellFactory_GetAllGases()", "steam"},
        {"CellFactory_GetAllFires()", "flame"},
        {"CellFactory_GetAllSolids()", "rock,rock_static,rock_child"},
        {"CellFactory_GetAllSolids(false)", "rock"},
        {"CellFactory_GetTags(3)", "[fire],[meltable]"},
        {"CellFactory_GetTags(-1)", ""},
        {"CellFactory_GetTags(11)", ""},
        {"{tostring(CellFactory_HasTag(3, 'meltable')), tostring(CellFactory_HasTag(3, '[meltable]'))}", "true,true"},
        {"{tostring(CellFactory_HasTag(3, 'melt')), tostring(CellFactory_HasTag(3, ''))}", "false,false"},
        {"{tostring(CellFactory_HasTag(9, '')), tostring(CellFactory_HasTag(9, '[]'))}", "true,true"},
        {"{tostring(CellFactory_HasTag(11, 'fire')), tostring(CellFactory_HasTag(-1))}", "false,false"},
    };
    for (const Case& c : cases) {
        // An empty table joins to "", whereas nil would raise an error, so the "" rows prove that
        // a table came back. Booleans cannot be joined, hence tostring in the HasTag rows.
        run_ok(t.host, std::string("KR_V = table.concat(") + c.expr + ", ',')");
        EXPECT_EQ(global_string(t.host, "KR_V"), c.text) << c.expr;
    }
    // Names, ui names and indices reach the scripts through the three other hooks.
    run_ok(t.host,
           "KR_V = CellFactory_GetName(1) .. ';' .. CellFactory_GetUIName(5) .. ';' .. CellFactory_GetType('rock')"
           " .. ';' .. CellFactory_GetType('Rock')");
    // GetType gives the index in the table, 6 for "rock", and is case-sensitive: "Rock" gives -1.
    EXPECT_EQ(global_string(t.host, "KR_V"), "water_static;$mat_flame;6;-1");
    // Once filled, the cache answers hosts without the hook too.
    run_ok(bare.host, "KR_V = table.concat(CellFactory_GetTags(0), ',') .. #CellFactory_GetAllLiquids()");
    // Tags now come from the cache, but the liquids list is still empty: lists are not shared
    // between hosts.
    EXPECT_EQ(global_string(bare.host, "KR_V"), "[liquid],[water]0");
}

}  // namespace
}  // namespace kr::test

// The shared component bodies (component lists and additions, on an entity
// runtime and on recorded spawns), the spell-card file lookup, wand cards,
// material inventory additions and biome names.
#include <gtest/gtest.h>

#include "component_api_host.h"
#include "entities/entity_switches.h"
#include "entities/material_inventory.h"

namespace kr {
namespace {

// Every test starts with new hosts, so the ids of recorded spawns start over; the literal ids
// expected below, such as 1001, depend on that.
struct LuaEntityApiShared : ::testing::Test, test::ComponentApiHosts {};

// Covers the text a component gets from each kind of Lua value in the table passed to
// EntityAddComponent.
TEST_F(LuaEntityApiShared, AddedFieldsTakeTheirTableTexts) {
    // Numbers are written with six significant digits here, so 1234567 becomes "1.23457e+06".
    // Booleans become "1" and "0", and a nested table becomes an empty text. Entries whose key is
    // a number, such as [1] and [2.5], are left out.
    const std::string add =
        "EntityAddComponent($id, 'KrTestComponent', {a = 0.1, b = 1234567, c = true, d = 'abc', e = {}, f = false, "
        "[1] = 'array', [2.5] = 'number key'})";
    const int id = std::stoi(run(test::with_id(add, entity)));
    ASSERT_NE(id, 0);
    const ComponentRecord* c = rt->find_component(id);
    ASSERT_NE(c, nullptr);
    // Comparing the whole map also proves that no further field was added.
    EXPECT_EQ(c->fields, (std::map<std::string, std::string>{
                             {"a", "0.1"}, {"b", "1.23457e+06"}, {"c", "1"}, {"d", "abc"}, {"e", ""}, {"f", "0"}}));
    EXPECT_EQ(run(test::with_id("EntityAddComponent($id, 'KrTestComponent')", entity)) != "0",
              true);  // no table: no fields
    // An unknown entity gives 0 on the runtime but nil on the host without a world, so a script
    // sees two different failure values.
    EXPECT_EQ(run("EntityAddComponent(999, 'KrTestComponent', {a = 1})"), "0");
    EXPECT_EQ(run("EntityAddComponent(999, 'KrTestComponent', {a = 1})", false), "nil");
}

// Covers the disabled filter, the tag filter and the answer when nothing matches.
TEST_F(LuaEntityApiShared, ComponentListsOfAnEntity) {
    const int a = rt->create_component(entity, "KrTestComponent", {{"_tags", "lid"}});
    const int b = rt->create_component(entity, "KrTestComponent", {});
    // Disabling the first component makes the plain and the "IncludingDisabled" functions differ:
    // the former must skip to the second one.
    rt->set_component_enabled(a, false);
    const int other = rt->create_entity("bare");
    const std::string ids = std::to_string(a) + "," + std::to_string(b);
    // Lists come in creation order and are unpacked to make their ids readable as text. When
    // nothing matches, the result is nil and not an empty table.
    const std::pair<std::string, std::string> cases[] = {
        {"unpack(EntityGetComponent($id, 'KrTestComponent'))", std::to_string(b)},
        {"unpack(EntityGetComponentIncludingDisabled($id, 'KrTestComponent'))", ids},
        {"EntityGetFirstComponent($id, 'KrTestComponent')", std::to_string(b)},
        {"EntityGetFirstComponentIncludingDisabled($id, 'KrTestComponent', 'lid')", std::to_string(a)},
        {"EntityGetComponent($id, 'KrOtherComponent'), EntityGetFirstComponent($id, 'KrOtherComponent')", "nil,nil"},
        {"EntityGetComponent(" + std::to_string(other) + ", 'KrTestComponent')", "nil"},
    };
    for (const auto& [lua, want] : cases) EXPECT_EQ(run(test::with_id(lua, entity)), want) << lua;
}

// Recorded spawns and their components draw ids from one counter: the two boxes from the file are
// 1001 and 1002, the added one is 1003, and the next crate gets 1004.
TEST_F(LuaEntityApiShared, WithoutAWorldAddedComponentsJoinTheRecordedSpawn) {
    const int crate = record_crate();
    // The type must match in full, so 'Kr' finds nothing although the boxes' type starts with it.
    const std::string lists = test::with_id(
        "table.concat(EntityGetComponent($id, 'KrBoxComponent'), ' '), "
        "table.concat(EntityGetComponentIncludingDisabled($id, 'KrBoxComponent'), ' '), "
        "EntityGetFirstComponent($id, 'KrBoxComponent', 'lid'), EntityGetFirstComponentIncludingDisabled($id, 'Kr')",
        crate);
    EXPECT_EQ(run(lists, false), "1001 1002,1001 1002,1001,nil");

    const int added =
        std::stoi(run(test::with_id("EntityAddComponent($id, 'KrBoxComponent', {weight = 9})", crate), false));
    EXPECT_EQ(added, 1003);
    // The record's component list holds the added component alone; the two boxes from the crate
    // file are not in it.
    ASSERT_EQ(bare.spawns.back().components.size(), 1u);
    EXPECT_EQ(bare.spawns.back().components[0].type, "KrBoxComponent");
    // The returned id names the new component for the field functions.
    const std::string id = std::to_string(added);
    run("ComponentSetValue2(" + id + ", 'weight', 0.1)", false);
    // A write to an added component changes its own attributes, here replacing the 9 it was
    // created with.
    EXPECT_EQ(bare.spawns.back().components[0].attrs.at("weight"), "0.10000000000000001");
    EXPECT_EQ(run("ComponentGetValue(" + id + ", 'weight')", false), "0.10000000000000001");
    EXPECT_EQ(run(test::with_id("table.concat(EntityGetComponent($id, 'KrBoxComponent'), ' ')", crate), false),
              "1001 1002 1003");
    // Checks that the id given to the added component is not handed out again.
    EXPECT_EQ(record_crate(), 1004);
}

// The lookup walks the global actions table and falls back to the common card file unless it finds
// a usable one.
TEST_F(LuaEntityApiShared, CardFileOfAnAction) {
    std::string error;
    // The first SPARK has no file, so the search must go on to the second. An entry that is not a
    // table is passed over, and the numeric id 5 matches the action "5". An empty file name or the
    // number 7 is not accepted as a file, although Lua could convert the number to a string.
    ASSERT_TRUE(host.run_string(R"(
        actions = {
            {id = "SPARK"},
            {id = "SPARK", custom_xml_file = "data/entities/misc/custom_cards/spark.xml"},
            "not a table",
            {id = 5, custom_xml_file = "data/five.xml"},
            {id = "EMPTY", custom_xml_file = ""},
            {id = "NUMBER_FILE", custom_xml_file = 7},
        })",
                                "actions", &error))
        << error;
    const std::string fallback = "data/entities/misc/custom_cards/action.xml";
    const std::pair<const char*, std::string> cases[] = {
        {"SPARK", "data/entities/misc/custom_cards/spark.xml"},
        {"5", "data/five.xml"},
        {"EMPTY", fallback},
        {"NUMBER_FILE", fallback},
        {"UNKNOWN", fallback},
    };
    // The lookup works directly on the Lua stack, so it has to leave the height as it found it, on
    // the fallback path as well.
    const int top = lua_gettop(host.L);
    for (const auto& [action, want] : cases) EXPECT_EQ(custom_card_file(host.L, action), want) << action;
    EXPECT_EQ(lua_gettop(host.L), top);
    // An actions global of the wrong type must lead to the fallback, not to a Lua error.
    ASSERT_TRUE(host.run_string("actions = 'no table'", "actions", &error)) << error;
    EXPECT_EQ(custom_card_file(host.L, "SPARK"), fallback);
}

// Additions are rounded to whole amounts and the result is kept as a "mix" text of name:count
// pairs.
TEST_F(LuaEntityApiShared, MaterialInventoryAdditions) {
    const int flask = rt->create_component(entity, "MaterialInventoryComponent",
                                           {{"count_per_material_type.Material.material", "water"},
                                            {"count_per_material_type.Material.count", "100"}});
    rt->set_component_enabled(flask, false);  // disabled inventories count too
    // The rows build on each other. Adding 0.3 oil rounds to nothing; 0.6 water takes 100 to 101;
    // removing 149.7 of 150 oil leaves nothing, so oil drops out of the mix. Names are
    // case-sensitive, so "Water" becomes its own entry. NaN and minus infinity change nothing.
    const struct {
        const char* lua;
        const char* mix;
    } cases[] = {
        {"AddMaterialInventoryMaterial($id, 'oil', 0.3)", "water:100"},
        {"AddMaterialInventoryMaterial($id, 'oil', 150)", "oil:150;water:100"},
        {"AddMaterialInventoryMaterial($id, 'water', 0.6)", "oil:150;water:101"},
        {"AddMaterialInventoryMaterial($id, 'oil', -149.7)", "water:101"},
        {"AddMaterialInventoryMaterial($id, 'Water', 1)", "water:101;Water:1"},
        {"AddMaterialInventoryMaterial($id, 'water', 0/0)", "water:101;Water:1"},
        {"AddMaterialInventoryMaterial($id, 'water', -1/0)", "water:101;Water:1"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(run(test::with_id(k.lua, entity)), "") << k.lua;
        EXPECT_EQ(field(flask, "count_per_material_type.mix"), k.mix) << k.lua;
    }
    // The single count field holds the sum over the mix: 101 of "water" and 1 of "Water".
    EXPECT_EQ(field(flask, "count_per_material_type.Material.count"), "102");
    // An entity without an inventory, and a host without a world, must both accept the call
    // quietly.
    const int dry = rt->create_entity("dry");
    EXPECT_EQ(run(test::with_id("AddMaterialInventoryMaterial($id, 'oil', 5)", dry)), "");
    EXPECT_EQ(run(test::with_id("AddMaterialInventoryMaterial($id, 'oil', 5)", entity), false), "");
    // Still two materials, so neither of the last two calls put oil into the flask.
    EXPECT_EQ(read_material_counts(*rt, flask).size(), 2u);
}

// Covers the debug output of the wand functions and the biome name lookup on both hosts.
TEST_F(LuaEntityApiShared, WandCardsAndBiomeNames) {
    // The switch is shared with the rest of the process, so its old value is saved and put back
    // once the output has been checked.
    bool& log = entity_switches().wand_debug;
    const bool was = log;
    log = true;
    testing::internal::CaptureStdout();
    // The fraction of 7.9 is cut off, a table in place of the action name prints as <nil>, and the
    // permanent variant prints no line.
    run("AddGunAction(7.9, 'SPARK'), AddGunAction(3, {}), AddGunActionPermanent(3, 'SPARK')", false);
    run("AddGunAction(-2, 12)");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "AddGunAction(7, SPARK)\nAddGunAction(3, <nil>)\n"
              "AddGunAction(-2, 12)\n");
    log = was;

    rt->callbacks.biome_name_at = [](double x, double y) { return "kr_cavern@" + std::to_string(int(x + y)); };
    EXPECT_EQ(run("BiomeMapGetName(10, '5'), BiomeMapGetName({}, 2)"), "kr_cavern@15,kr_cavern@2");
    EXPECT_EQ(run("BiomeMapGetName(10, 5)", false), "_EMPTY_");
}

// This read takes the leading number of a text, so "3.5x" gives 3.5. A text without one, a missing
// field, an unknown component and a host without a world all give 0.
TEST_F(LuaEntityApiShared, NumberOfAField) {
    const int box = rt->create_component(entity, "KrTestComponent", {{"w", "3.5x"}, {"name", "abc"}});
    EXPECT_DOUBLE_EQ(component_value_number(host, box, "w"), 3.5);
    EXPECT_DOUBLE_EQ(component_value_number(host, box, "name"), 0);
    EXPECT_DOUBLE_EQ(component_value_number(host, box, "missing"), 0);
    EXPECT_DOUBLE_EQ(component_value_number(host, 999, "w"), 0);
    EXPECT_DOUBLE_EQ(component_value_number(bare, box, "w"), 0);
}

}  // namespace
}  // namespace kr

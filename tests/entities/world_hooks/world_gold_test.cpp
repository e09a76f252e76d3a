// ConvertEverythingToGold: the world state's rule and target fields, and the
// material inventories turned into the target at once.
#include <gtest/gtest.h>

#include <string>

#include "entities/entity_api/entity_api_fixture.h"
#include "entities/material_inventory.h"
#include "world_materials.h"

namespace kr {
namespace {

// Runs the Lua function through the API host and looks at the results in its runtime. world refers
// into api, so api has to be declared first.
struct LuaWorldHooksGold : ::testing::Test {
    std::unique_ptr<MaterialTable> materials = test::world_hook_materials();
    test::ApiHost api;
    EntityRuntime& world = api.world;

    LuaWorldHooksGold() {
        // Material names from Lua are resolved here; -1 is the answer for an unknown name, which
        // the script then sees as the "couldn't find material" error.
        api.host.material_index = [this](const std::string& name) {
            const MaterialDef* m = materials->find(name);
            return m ? m->index : -1;
        };
    }

    int inventory(const MaterialCounts& counts) {
        const int entity = world.create_entity("holder");
        const int component = world.add_component(entity, "MaterialInventoryComponent", {});
        write_material_counts(world, component, counts);
        return component;
    }
    // Keeps the stored order and cuts amounts to whole numbers, giving text such as
    // "water:10;gold:5;".
    std::string counts_of(int component) {
        std::string out;
        for (const MaterialCount& c : read_material_counts(world, component))
            out += c.material + ":" + std::to_string(int(c.amount)) + ";";
        return out;
    }
    // Returns the live fields and not a copy, so tests also set the rule through it. Reading an
    // absent name with [] adds it as an empty entry; front() needs the world state to have its
    // component.
    std::map<std::string, std::string>& state_fields() {
        return world
            .find_component(world.get_components(world.world_state_entity(), "WorldStateComponent", "", true).front())
            ->fields;
    }
};

TEST_F(LuaWorldHooksGold, InventoriesBecomeOneEntryOfTheTargetOnce) {
    const int mixed = inventory({{"water", 10}, {"gold", 5}});
    const int gold_only = inventory({{"gold", 7}});
    const std::map<std::string, std::string> gold_only_fields = world.find_component(gold_only)->fields;

    api.run("ConvertEverythingToGold()");
    // 10 of water and 5 of gold become a single entry of 15.
    EXPECT_EQ(counts_of(mixed), "gold:15;");
    EXPECT_EQ(world.find_component(gold_only)->fields, gold_only_fields);  // only the target: left alone
    EXPECT_EQ(state_fields()["EVERYTHING_TO_GOLD"], "1");

    // A second call finds the rule on and changes nothing more.
    write_material_counts(world, mixed, {{"water", 3}});
    api.run("ConvertEverythingToGold()");
    // This water was put in after the rule came on and stays water: the inventories are converted
    // by the call that turns the rule on, not by later ones.
    EXPECT_EQ(counts_of(mixed), "water:3;");
}

TEST_F(LuaWorldHooksGold, TheTargetComesFromTwoNamesCheckedBeforeAnyChange) {
    const int mixed = inventory({{"water", 10}, {"gold", 5}});
    // A full copy, so that a rule or target field written before the failure would be caught.
    const std::map<std::string, std::string> before = state_fields();
    EXPECT_NE(api.error("ConvertEverythingToGold('x', 'gold_static')")
                  .find("ConvertEverythingToGold - couldn't find material: x"),
              std::string::npos);
    // The first name is good this time and the second is not. Both must be resolved before
    // anything is stored, or 'oil' would be left behind as a target.
    EXPECT_NE(
        api.error("ConvertEverythingToGold('oil', 'x')").find("ConvertEverythingToGold - couldn't find material: x"),
        std::string::npos);
    EXPECT_EQ(state_fields(), before);
    EXPECT_EQ(counts_of(mixed), "water:10;gold:5;");

    // One name alone is not read: the target stays gold.
    api.run("ConvertEverythingToGold('oil')");
    // Uses count() because [] would create the very field whose absence is checked.
    EXPECT_EQ(state_fields().count("material_everything_to_gold"), 0u);
    EXPECT_EQ(counts_of(mixed), "gold:15;");

    // The call above switched the rule on, and with it on the next call would change nothing.
    state_fields()["EVERYTHING_TO_GOLD"] = "0";
    api.run("ConvertEverythingToGold('oil', 'gold_static')");
    EXPECT_EQ(state_fields()["material_everything_to_gold"], "oil");
    EXPECT_EQ(state_fields()["material_everything_to_gold_static"], "gold_static");
    // Inventories take the first name; the second is only stored in the world state. The 15 of
    // gold made above turn into oil.
    EXPECT_EQ(counts_of(mixed), "oil:15;");
}

TEST_F(LuaWorldHooksGold, WithoutAWorldNothingHappens) {
    // Made without a world. Unknown names such as 'x' raise an error when there is one, so this
    // call also shows that the missing world is noticed before the names are looked up.
    test::ApiHost no_world(LuaHostKind::EntityRuntime, false);
    no_world.run("ConvertEverythingToGold('x', 'y')");
    // Queries still answer without a world, with false and with zeros.
    EXPECT_EQ(no_world.show("DoesWorldExistAt(0, 0, 1, 1)"), "false");
    EXPECT_EQ(no_world.show("DEBUG_GetMouseWorld()"), "0 0");
}

}  // namespace
}  // namespace kr

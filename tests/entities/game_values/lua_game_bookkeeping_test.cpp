// Script timeouts, kill statistics and the removal of inventory materials.
#include <gtest/gtest.h>

#include <climits>

#include "game_values_host.h"

namespace kr {
namespace {

using LuaGameApiTimeouts = test::GameValuesHost;

// Checks what the bookkeeping functions store, by running Lua in the fixture's world host and
// reading rt->timeouts, host.run_stats or component fields afterwards. The fixture is built anew
// for each test, but the cases inside a loop share it, so earlier entries have to be cleared or
// kept apart by using new entities. The second host, worldless, shows what the same calls do with
// no world. Inventory amounts are held as text under several dotted field names, and a removal has
// to keep these in step.
TEST_F(LuaGameApiTimeouts, DelayIsTheNearestFrameCountAtLeastOne) {
    const int c = rt->create_component(rt->create_entity(""), "LuaComponent", {});
    rt->set_frame(100);
    struct Case {
        const char* seconds;
        int due;
    };
    // Due frames are 100 plus the seconds times 60, rounded, and at least 1: 0.5 gives 30 and so
    // 130, 0.025 gives 1.5 and so 102. Zero, negative, non-numeric and non-finite delays all end
    // at 101, while a huge finite one stops at INT_MAX instead of overflowing.
    const Case cases[] = {
        {"0", 101},   {"-1", 101},  {"1/120", 101}, {"1/60", 101}, {"0.5", 130},      {"0.025", 102}, {"'0.5'", 130},
        {"'x'", 101}, {"0/0", 101}, {"1/0", 101},   {"-1/0", 101}, {"1e12", INT_MAX}, {"nil", 101},
    };
    for (const Case& k : cases) {
        rt->timeouts.clear();
        // run_in names the component as the running script for the length of the call, which is
        // where the entity and component of the timeout come from.
        run_in(c, std::string("SetTimeOut(") + k.seconds + ", 'data/scripts/later.lua', 'later')");
        ASSERT_EQ(rt->timeouts.size(), 1u) << k.seconds;
        EXPECT_EQ(rt->timeouts[0].due_frame, k.due) << k.seconds;
    }
    // Looks at the entry left by the last case. The reference dies with the clear below, so these
    // checks have to come first.
    const ScriptTimeout& t = rt->timeouts[0];
    EXPECT_EQ(t.entity, rt->component_entity(c));
    EXPECT_EQ(t.component, c);
    EXPECT_EQ(t.file, "data/scripts/later.lua");
    EXPECT_EQ(t.function, "later");

    rt->timeouts.clear();
    // One second is 60 frames, giving 160. The table passed as file becomes an empty string,
    // whereas the number 7 is accepted as the text "7".
    exec("SetTimeOut(1) SetTimeOut(1, {}, 7)");  // the second in order; a non-text name is empty
    ASSERT_EQ(rt->timeouts.size(), 2u);
    EXPECT_EQ(rt->timeouts[0].due_frame, 160);
    EXPECT_EQ(rt->timeouts[1].file, "");
    EXPECT_EQ(rt->timeouts[1].function, "7");
    EXPECT_EQ(test::lua_results(worldless, "SetTimeOut(1, 'a.lua', 'f')"), "");  // nothing to schedule in
}

TEST_F(LuaGameApiTimeouts, KillsCountByNameOrFile) {
    const int named = rt->create_entity("$animal_x");
    rt->create_component(named, "GameStatsComponent", {});
    const int unnamed = rt->create_entity("");
    // With an empty name, the file name serves as the key of the kill counter.
    rt->find_entity(unnamed)->filename = "data/entities/animals/x.xml";
    rt->create_component(unnamed, "GameStatsComponent", {{"_enabled", "0"}});  // disabled ones count
    const int statless = rt->create_entity("$animal_y");

    // Five calls, of which two count: the entity without a GameStatsComponent, the nil and the
    // unknown id add nothing.
    const std::string all = "StatsLogPlayerKill(" + std::to_string(named) + ") StatsLogPlayerKill(" +
                            std::to_string(unnamed) + ") StatsLogPlayerKill(" + std::to_string(statless) +
                            ") StatsLogPlayerKill(nil) StatsLogPlayerKill(123456)";
    exec(all);
    EXPECT_EQ(host.run_stats["enemies_killed"], 2);
    EXPECT_EQ(host.run_stats["kill_$animal_x"], 1);
    EXPECT_EQ(host.run_stats["kill_data/entities/animals/x.xml"], 1);
    // Uses count because operator[] would insert the very key that must be absent.
    EXPECT_EQ(host.run_stats.count("kill_$animal_y"), 0u);

    // This flag holds back only the counter per animal: the total goes from 2 to 4 while
    // kill_$animal_x stays at 1.
    host.run_state.flags.insert("no_progress_flags_animal");
    exec(all);
    EXPECT_EQ(host.run_stats["enemies_killed"], 4);
    EXPECT_EQ(host.run_stats["kill_$animal_x"], 1);

    // A call with no argument counts as a kill, unlike the explicit nil above, so the function has
    // to tell the two apart.
    exec("StatsLogPlayerKill()");
    EXPECT_EQ(host.run_stats["enemies_killed"], 5);
    test::lua_exec(worldless, "StatsLogPlayerKill() StatsLogPlayerKill(1)");  // no arguments counts without a world
    EXPECT_EQ(worldless.run_stats["enemies_killed"], 1);

    // After the reset the base equals the run statistics, so the biome value is 0 until another
    // kill is logged.
    exec("StatsBiomeReset()");
    EXPECT_EQ(host.biome_stats_base, host.run_stats);
    EXPECT_EQ(run("StatsBiomeGetValue('enemies_killed')"), "0");
}

TEST_F(LuaGameApiTimeouts, RemovingInventoryMaterials) {
    struct Case {
        const char* base;
        const char* material;
        const char* left;
    };
    // Names are compared whole, so removing water leaves waterx. Empty entries between commas
    // vanish on the rewrite: ",,water=10,,blood=3," without blood becomes "water=10".
    const Case cases[] = {
        {"water=10,blood=3,waterx=5", "water", "blood=3,waterx=5"},
        {",,water=10,,blood=3,", "blood", "water=10"},
        {"water=10", "oil", "water=10"},
        {"water=10", "water", ""},
        {"", "oil", ""},
    };
    for (const Case& k : cases) {
        const int e = rt->create_entity("");
        const int c = rt->create_component(e, "MaterialInventoryComponent", {{"count_per_material_type", k.base}});
        exec("RemoveMaterialInventoryMaterial(" + std::to_string(e) + ", '" + k.material + "')");
        EXPECT_EQ(field(c, "count_per_material_type"), k.left) << k.base << " - " << k.material;
    }
}

TEST_F(LuaGameApiTimeouts, ANamedMaterialAlsoLeavesTheAmountsList) {
    const int e = rt->create_entity("");
    // The same stock is held in several forms, with 13 being 10 water plus 3 blood. Taking out
    // water must change them all: the list becomes empty, the mix keeps blood:3, and the Material
    // pair moves from water and 13 to blood and 3.
    const int held = rt->create_component(e, "MaterialInventoryComponent",
                                          {{"count_per_material_type", "water=10"},
                                           {"count_per_material_type.mix", "water:10;blood:3"},
                                           {"count_per_material_type.Material.material", "water"},
                                           {"count_per_material_type.Material.count", "13"}});
    // A list without the material is not rewritten: its entry of 0 stays, which a write would drop.
    const int other = rt->create_component(e, "MaterialInventoryComponent",
                                           {{"count_per_material_type.mix", "blood:3;oil:0"}, {"_enabled", "0"}});
    // One call covers both inventory components of the entity, the disabled one included.
    exec("RemoveMaterialInventoryMaterial(" + std::to_string(e) + ", 'water')");
    EXPECT_EQ(field(held, "count_per_material_type"), "");
    EXPECT_EQ(field(held, "count_per_material_type.mix"), "blood:3");
    EXPECT_EQ(field(held, "count_per_material_type.Material.material"), "blood");
    EXPECT_EQ(field(held, "count_per_material_type.Material.count"), "3");
    EXPECT_EQ(field(other, "count_per_material_type.mix"), "blood:3;oil:0");
    EXPECT_EQ(field(other, "count_per_material_type"), "");  // created empty
}

TEST_F(LuaGameApiTimeouts, AllMaterialsZeroTheHeldSubFields) {
    const int e = rt->create_entity("");
    const int c = rt->create_component(e, "MaterialInventoryComponent",
                                       {{"count_per_material_type", "water=10"},
                                        {"count_per_material_type.mix", "water:10"},
                                        {"count_per_material_type.Material.count", "10"}});
    // Without a material name everything goes. The main list becomes empty text, but sub-fields
    // that exist are set to "0", even the mix, which is a list elsewhere.
    exec("RemoveMaterialInventoryMaterial(" + std::to_string(e) + ")");
    EXPECT_EQ(field(c, "count_per_material_type"), "");
    EXPECT_EQ(field(c, "count_per_material_type.mix"), "0");
    EXPECT_EQ(field(c, "count_per_material_type.Material.count"), "0");
    EXPECT_EQ(field(c, "count_per_material_type.Material.material"), "<absent>");  // none created
    // An empty string means no results and no error, since lua_results would return a script
    // failure as text starting with "error: ".
    EXPECT_EQ(test::lua_results(worldless, "RemoveMaterialInventoryMaterial(1, 'water')"), "");
}

}  // namespace
}  // namespace kr

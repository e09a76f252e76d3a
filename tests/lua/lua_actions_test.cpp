/*
 * Turns the Lua global `actions` into rows of level weights and picks random actions from them by
 * position, level and, for one function, type. load_action_table builds the rows, from the demo
 * spell list or from a table the test has set beforehand, and the Lua functions then draw from
 * those rows. The rows outlive the global, so each scenario that needs other actions starts a new
 * TestHost.
 */
#include <gtest/gtest.h>

#include "lua_test_game.h"

namespace kr::test {
namespace {

TEST(LuaHostActions, RowsFromTheDemoSpellList) {
    TestHost t;
    const std::vector<ActionRow>& rows = t.host.load_action_table();
    // Seven: the demo list ends in KR_HOMING and KR_SPARK_TIMER, which have no spawn levels.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].id, "KR_SPARK");
    EXPECT_EQ(rows[0].level_probability.at(2), 0.5);
    EXPECT_EQ(rows[2].type, 1);
    EXPECT_TRUE(t.host.actions.load_tried);
    EXPECT_EQ(t.host.once_keys.count("data/scripts/gun/gun_actions.lua"), 1u);
}

TEST(LuaHostActions, WeightsAndFallbacks) {
    TestHost t(7);
    run_ok(t.host,
           "actions = {"
           " {id='FIRST', type=1, spawn_level='0,1,2', spawn_probability='1,0.5'},"
           " {id='SECOND', type=0, spawn_level='5', spawn_probability='1'},"
           " {id='THIRD', type=0, spawn_level='1', spawn_probability='2'} }");
    // The global set above is used as it stands, so there are three rows and none from the demo
    // list.
    const std::vector<ActionRow>& rows = t.host.load_action_table();
    ASSERT_EQ(rows.size(), 3u);
    // Levels and weights pair up by position, and level 2 has no weight to pair with: FIRST keeps
    // 0 at 1 and 1 at 0.5.
    EXPECT_EQ(rows[0].level_probability.size(), 2u);
    EXPECT_EQ(rows[0].level_probability.at(1), 0.5);
    // No action at level 9: the first of the table, for both.
    run_ok(t.host,
           "A = GetRandomAction(1, 2, 9, 0) B = GetRandomActionWithType(1, 2, 9, 0, 0)"
           " C = GetRandomAction(1, 2, 5, 0) D = GetRandomActionWithType(1, 2, 1, 0, 0)");
    EXPECT_EQ(global_string(t.host, "A"), "FIRST");
    // FIRST is of type 1 though type 0 was asked for: the fallback ignores the type.
    EXPECT_EQ(global_string(t.host, "B"), "FIRST");
    EXPECT_EQ(global_string(t.host, "C"), "SECOND");
    // At level 1 both FIRST and THIRD have weight, but only THIRD is of type 0.
    EXPECT_EQ(global_string(t.host, "D"), "THIRD");
    const double state = t.seed.state;
    // The positions differ by 1e-7, less than a single-precision float resolves near 100 (about
    // 7.6e-6), and must give the same pick. The picks must also leave the host's own random state
    // alone.
    run_ok(t.host, "E = GetRandomAction(100.2, 5, 1, 3) F = GetRandomAction(100.2000001, 5, 1, 3)");
    EXPECT_EQ(global_string(t.host, "E"), global_string(t.host, "F"));
    EXPECT_EQ(t.seed.state, state);

    // Seed offset 1 with world seed 4294967295 seeds with 0.
    TestHost wrap(-1), zero(0);
    // Twenty picks between two equal weights make a match by chance unlikely.
    for (TestHost* h : {&wrap, &zero})
        run_ok(h->host,
               "actions = { {id='P', type=0, spawn_level='1', spawn_probability='1'},"
               " {id='Q', type=0, spawn_level='1', spawn_probability='1'} }"
               " OUT = '' for i = 1, 20 do OUT = OUT .. GetRandomAction(i, i, 1, " +
                   std::string(h == &wrap ? "1" : "0") + ") end");
    EXPECT_EQ(global_string(wrap.host, "OUT"), global_string(zero.host, "OUT"));
}

TEST(LuaHostActions, NotLoadedError) {
    TestHost t;
    run_ok(t.host, "actions = nil");
    // Marked as tried, the load does not fill the global from the demo list, so the call meets nil
    // and raises.
    t.host.actions.load_tried = true;
    EXPECT_NE(run_error(t.host, "GetRandomAction(0, 0, 1, 0)").find("GetRandomAction: global 'actions' is not loaded"),
              std::string::npos);
    EXPECT_NE(run_error(t.host, "GetRandomActionWithType(0, 0, 1, 0, 0)")
                  .find("GetRandomActionWithType: global 'actions' is not loaded"),
              std::string::npos);
    // Once built, the rows keep answering after the table is gone.
    TestHost u;
    run_ok(u.host, "A = GetRandomAction(0, 0, 1, 0) actions = nil B = GetRandomAction(0, 0, 1, 0)");
    EXPECT_EQ(global_string(u.host, "A"), global_string(u.host, "B"));
}

}  // namespace
}  // namespace kr::test

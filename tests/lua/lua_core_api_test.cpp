/*
 * Runs short Lua snippets on TestHost instances and then inspects what they leave behind: Lua
 * globals with KR_ or plain names, and fields of the host such as print_log and run_stats. Run
 * flags and run globals may live in the host's own run_state or behind the process-wide pointers
 * shared_run_flags and shared_globals, and a host marked local keeps its writes to itself. The
 * later tests cover answers given without a world, and how hooks such as raytrace and
 * material_index change them once they are set.
 */
#include <gtest/gtest.h>

#include "lua/lua_switches.h"
#include "lua/shared_state.h"
#include "lua_test_game.h"
#include "switch_guard.h"

namespace kr::test {
namespace {

// Uses Lua truthiness, so an unset global reads as false, just like one holding false, while 0 and
// the empty string read as true. The pop leaves the stack as it was.
bool global_true(LuaHost& h, const char* name) {
    lua_getglobal(h.L, name);
    const bool v = lua_toboolean(h.L, -1);
    lua_pop(h.L, 1);
    return v;
}

TEST(LuaHostCoreApi, RunFlagsSharedAndTrial) {
    TestHost main_host;
    // Both pointers aim into main_host, so they are valid only while it lives. They are set before
    // worker and trial are built or run anything.
    shared_run_flags = &main_host.host.run_state.flags;
    shared_globals = &main_host.host.run_state.globals;
    TestHost worker, trial;
    // Marked local before its first script, so that none of its writes can reach the shared flags
    // or globals.
    trial.host.run_state.local = true;
    run_ok(worker.host, "GameAddFlagRun('kr_shared_flag')");
    run_ok(main_host.host, "KR_SEEN = GameHasFlagRun('kr_shared_flag')");
    EXPECT_TRUE(global_true(main_host.host, "KR_SEEN"));

    // The removal must hide the flag from this host alone: afterwards main_host still sees
    // kr_shared_flag and does not see kr_trial_flag.
    run_ok(trial.host,
           "GameRemoveFlagRun('kr_shared_flag') GameAddFlagRun('kr_trial_flag')"
           " KR_A = GameHasFlagRun('kr_shared_flag') KR_B = GameHasFlagRun('kr_trial_flag')");
    EXPECT_FALSE(global_true(trial.host, "KR_A"));
    EXPECT_TRUE(global_true(trial.host, "KR_B"));
    EXPECT_TRUE(trial.host.run_state.changed);
    run_ok(main_host.host, "KR_A = GameHasFlagRun('kr_shared_flag') KR_B = GameHasFlagRun('kr_trial_flag')");
    EXPECT_TRUE(global_true(main_host.host, "KR_A"));
    EXPECT_FALSE(global_true(main_host.host, "KR_B"));

    // Values are kept as text, so the number 3 reads back as "3" and 0.5 as "0.5". A numeric
    // default is turned into text as well ("5"), and a missing key without a default gives an
    // empty string rather than nil.
    run_ok(worker.host, "GlobalsSetValue('kr_g', 3) GlobalsSetValue('kr_h', 0.5)");
    run_ok(main_host.host,
           "KR_G = GlobalsGetValue('kr_g') KR_H = GlobalsGetValue('kr_h')"
           " KR_D = GlobalsGetValue('kr_missing', 5) KR_E = GlobalsGetValue('kr_missing')");
    EXPECT_EQ(global_string(main_host.host, "KR_G"), "3");
    EXPECT_EQ(global_string(main_host.host, "KR_H"), "0.5");
    EXPECT_EQ(global_string(main_host.host, "KR_D"), "5");
    EXPECT_EQ(global_string(main_host.host, "KR_E"), "");
    run_ok(trial.host, "GlobalsSetValue('kr_g', 'trial') KR_G = GlobalsGetValue('kr_g')");
    EXPECT_EQ(global_string(trial.host, "KR_G"), "trial");
    // Reads main_host's map directly, to show that the local host's write of 'trial' did not
    // replace the shared "3".
    EXPECT_EQ(main_host.host.run_state.globals.at("kr_g"), "3");
    // Cleared while main_host is still alive. Left set, they would point into a destroyed host
    // when the next test runs.
    shared_run_flags = nullptr;
    shared_globals = nullptr;
}

TEST(LuaHostCoreApi, TempleGlobalLog) {
    SwitchGuard log(lua_switches().event_log, true);
    TestHost normal, trial;
    trial.host.run_state.local = true;
    testing::internal::CaptureStdout();
    // Three writes give two lines: the name TEMPLE without an underscore is not logged, and the
    // line from the local host carries the extra "(generation trial)".
    run_ok(normal.host, "GlobalsSetValue('TEMPLE_A', 'x') GlobalsSetValue('TEMPLE', 'y')");
    run_ok(trial.host, "GlobalsSetValue('TEMPLE_B', 'z')");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "temple global TEMPLE_A = x\ntemple global TEMPLE_B = z (generation trial)\n");
}

TEST(LuaHostCoreApi, PrintLog) {
    TestHost t;
    run_ok(t.host, "print(1, nil, true)");
    ASSERT_EQ(t.host.print_log.size(), 1u);
    EXPECT_EQ(t.host.print_log[0], "1\tnil\ttrue");
    // One entry is already there, so these 999 prints fill the log to exactly 1000 without
    // anything being dropped.
    run_ok(t.host, "for i = 2, 1000 do print(i) end");
    EXPECT_EQ(t.host.print_log.size(), 1000u);
    run_ok(t.host, "print('last')");
    // The 1001st entry triggers a trim of the oldest 500, leaving 1001 - 500 = 501. Index i held
    // the print of i + 1, so the new front, old index 500, is "501".
    EXPECT_EQ(t.host.print_log.size(), 501u);
    EXPECT_EQ(t.host.print_log.front(), "501");
    EXPECT_EQ(t.host.print_log.back(), "last");
}

TEST(LuaHostCoreApi, WorldFreeAnswers) {
    TestHost t;
    t.host.run_stats["kills"] = 5;
    run_ok(t.host,
           "StatsResetBiome() P0, Z0 = GetParallelWorldPosition(0) P1 = GetParallelWorldPosition(17920)"
           " P2 = GetParallelWorldPosition(-17921) W, H = BiomeMapGetSize()"
           " HIT, HX, HY = Raytrace(1, 2, 30, 40) N = CellFactory_GetName(3) UI = CellFactory_GetUIName(3)"
           " T = CellFactory_GetType('water') V = BiomeMapGetVerticalPositionInsideBiome(0, 0)"
           " DET = GameIsModeFullyDeterministic() PAD = GameGetIsGamepadConnected()"
           " RegisterSpawnFunction(4294901760, 'first') RegisterSpawnFunction(-65536, 'second')"
           " Y = GameGetDateAndTimeLocal()");
    EXPECT_EQ(global_number(t.host, "P0"), 0);
    EXPECT_EQ(global_number(t.host, "Z0"), 0);
    EXPECT_EQ(global_number(t.host, "P1"), 1);
    EXPECT_EQ(global_number(t.host, "P2"), -1);
    EXPECT_EQ(global_number(t.host, "W"), 70);
    EXPECT_EQ(global_number(t.host, "H"), 48);
    // With no raytrace hook set the ray counts as a miss, and the hit position is the end point
    // that was passed in, (30, 40).
    EXPECT_FALSE(global_true(t.host, "HIT"));
    EXPECT_EQ(global_number(t.host, "HX"), 30);
    EXPECT_EQ(global_number(t.host, "HY"), 40);
    EXPECT_TRUE(global_is_nil(t.host, "N"));
    EXPECT_EQ(global_string(t.host, "UI"), "");
    EXPECT_TRUE(global_is_nil(t.host, "T"));
    EXPECT_EQ(t.host.stub_calls["CellFactory_GetName"], 1);
    EXPECT_EQ(t.host.stub_calls["CellFactory_GetUIName"], 1);
    EXPECT_EQ(t.host.stub_calls["CellFactory_GetType"], 1);
    EXPECT_EQ(global_number(t.host, "V"), 0);
    EXPECT_FALSE(global_true(t.host, "DET"));
    EXPECT_FALSE(global_true(t.host, "PAD"));
    // The keys are signed 32-bit values: 4294901760 - 4294967296 = -65536, so both registrations
    // hit the same key and the later one wins.
    EXPECT_EQ(t.host.spawn_functions.at(-65536), "second");
    EXPECT_GE(global_number(t.host, "Y"), 2024);
    EXPECT_NE(run_error(t.host, "CellFactory_GetType({})").find("bad argument"), std::string::npos);

    t.host.run_stats["kills"] = 8;
    t.host.run_stats["gold"] = 2;
    // StatsResetBiome ran while kills was 5, so the biome value is 8 - 5 = 3 while the run value
    // stays 8. gold had no entry at the reset and counts from 0.
    run_ok(t.host, "K = StatsBiomeGetValue('kills') G = StatsBiomeGetValue('gold') S = StatsGetValue('kills')");
    EXPECT_EQ(global_number(t.host, "K"), 3);
    EXPECT_EQ(global_number(t.host, "G"), 2);
    EXPECT_EQ(global_number(t.host, "S"), 8);

    // From here the hook decides the result, and its hx and hy replace the end point in what Lua
    // receives.
    t.host.raytrace = [](double, double, double, double, double& hx, double& hy) {
        hx = 7;
        hy = 8;
        return true;
    };
    t.host.material_index = [](const std::string& name) { return name == "water" ? 4 : -1; };
    run_ok(t.host, "HIT, HX, HY = RaytraceSurfaces(0, 0, 1, 1) T = CellFactory_GetType('water')");
    EXPECT_TRUE(global_true(t.host, "HIT"));
    EXPECT_EQ(global_number(t.host, "HX"), 7);
    EXPECT_EQ(global_number(t.host, "T"), 4);
}

TEST(LuaHostCoreApi, DeathCount) {
    set_death_count(4);
    {
        SwitchGuard<std::optional<int>> unset(lua_switches().deaths, std::nullopt);
        EXPECT_EQ(death_count(), 4);
    }
    // A value in the switch wins over the stored count of 4, which the block above showed to be
    // used when the switch is empty.
    SwitchGuard<std::optional<int>> deaths(lua_switches().deaths, 9);
    EXPECT_EQ(death_count(), 9);
}

}  // namespace
}  // namespace kr::test

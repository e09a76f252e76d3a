/*
 * Checks the Lua functions offered to mods, mostly from tables that pair a Lua expression with the
 * text it should give. The first test takes its names from the API registry and tries each host
 * kind, while the rest use hosts without a kind. Session numbers, the calendar clock and the start
 * of real time are shared by the whole process, so some tests write or read through one host and
 * compare through another.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "lua/api_registry.h"
#include "lua/world_free_api.h"
#include "lua_test_game.h"

namespace kr::test {
namespace {

TEST(LuaModApi, EveryModNameIsBoundOnEveryHost) {
    // Collected from the registry, so a row added to the Mod family is covered without touching
    // this test.
    std::set<std::string> mod_names;
    for (const ApiRow& row : api_rows())
        if (row.family == ApiFamily::Mod) mod_names.insert(row.name);
    for (LuaHostKind kind : {LuaHostKind::Mod, LuaHostKind::EntityRuntime, LuaHostKind::Gun, LuaHostKind::ChunkSpawn,
                             LuaHostKind::AreaBuild, LuaHostKind::BiomeModifier, LuaHostKind::BiomeMapScript}) {
        // A fresh host for each kind, so that what was bound for one kind cannot hide a gap in the
        // next.
        TestHost t;
        bind_host_kind_families(t.host, kind);
        for (const std::string& name : t.host.unimplemented_api_names())
            EXPECT_EQ(mod_names.count(name), 0u) << name << " on kind " << int(kind);
        for (const std::string& name : mod_names) EXPECT_FALSE(global_is_nil(t.host, name.c_str())) << name;
        // Lua joins the text "false" and the number 1, which prints without decimals, into
        // "false1".
        run_ok(t.host, "KR_C = tostring(GameIsBetaBuild()) .. ModGetAPIVersion()");
        EXPECT_EQ(global_string(t.host, "KR_C"), "false1");
    }
}

TEST(LuaModApi, ConstantAndEmptyAnswers) {
    TestHost t;
    struct Case {
        const char* expr;
        const char* text;
    };
    // The select('#', ...) rows count returned values, so "0" means nothing was returned, whereas
    // a nil would count as 1. They cannot be written as plain calls, because tostring raises an
    // error when it gets no argument at all.
    const Case cases[] = {
        {"GameIsDailyRun(1)", "false"},
        {"GameIsDailyRunOrDailyPracticeRun()", "false"},
        {"DebugGetIsDevBuild()", "false"},
        {"GameIsIntroPlaying()", "false"},
        {"StreamingGetIsConnected()", "false"},
        {"StreamingGetSettingsGhostsNamedAfterViewers()", "false"},
        {"DebugBiomeMapGetFilename()", "data/biome_impl/biome_map.png"},
        {"StreamingGetConnectedChannelName()", ""},
        {"StreamingGetRandomViewerName()", ""},
        {"StreamingGetVotingCycleDurationFrames()", "0"},
        {"select('#', EntitySave(1, 'x'))", "0"},
        {"select('#', UnlockItem('x'))", "0"},
        {"select('#', DEBUG_GameReset())", "0"},
        {"select('#', StreamingSetVotingEnabled(true))", "0"},
        {"select('#', SessionNumbersSave())", "0"},
        {"select('#', ModDevGenerateSpriteUVsForDirectory('data/x'))", "0"},
    };
    for (const Case& c : cases) {
        run_ok(t.host, std::string("KR_V = tostring(") + c.expr + ")");
        EXPECT_EQ(global_string(t.host, "KR_V"), c.text) << c.expr;
    }
    run_ok(t.host, "RegisterPerk('data/p.lua') GameRegisterStatusEffect('data/s.lua') RegisterStreamingEvent()");
    // The three calls share one list in call order, and a missing argument is recorded as an empty
    // string.
    EXPECT_EQ(t.host.registered_files, (std::vector<std::string>{"data/p.lua", "data/s.lua", ""}));
}

TEST(LuaModApi, SessionNumbersAreTexts) {
    TestHost a, b;
    struct Case {
        const char* value;
        const char* text;
    };
    // Numbers are written with up to 17 significant digits, so 3 stays "3" but 0.1 shows its
    // stored value. Strings keep their trailing space, and a table becomes an empty text.
    const Case cases[] = {{"3", "3"}, {"true", "true"}, {"0.1", "0.10000000000000001"}, {"'12 '", "12 "}, {"{}", ""}};
    run_ok(a.host, "KR_T = type(SessionNumbersGetValue('kr_never')) .. SessionNumbersGetValue('kr_never')");
    // A name without a value gives the string "0", neither nil nor a number.
    EXPECT_EQ(global_string(a.host, "KR_T"), "string0");
    for (const Case& c : cases) {
        run_ok(a.host, std::string("SessionNumbersSetValue('kr_n', ") + c.value + ")");
        // The store is the process's: another host reads it too.
        run_ok(b.host, "KR_T = type(SessionNumbersGetValue('kr_n')) .. ':' .. SessionNumbersGetValue('kr_n')");
        EXPECT_EQ(global_string(b.host, "KR_T"), std::string("string:") + c.text) << c.value;
    }
}

TEST(LuaModApi, CalendarFromAnInjectedClock) {
    // 5 March 2026, 23:59:58 UTC.
    const auto day = std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + std::chrono::hours{23} +
                     std::chrono::minutes{59} + std::chrono::seconds{58};
    // The lambda captures day by value, so each reading returns the same instant and the result
    // does not depend on when the test runs.
    set_calendar_clock([day] { return std::chrono::system_clock::time_point(day); });
    // The destructor takes the fixed clock away however the test body is left, so that the date
    // does not leak into later tests.
    struct Reset {
        ~Reset() { set_calendar_clock(nullptr); }
    } reset;
    TestHost t;
    // The table constructor gathers the six values the UTC call returns, so that one text can be
    // compared.
    run_ok(t.host, "KR_SEED = GetDailyPracticeRunSeed() KR_DATE = table.concat({GameGetDateAndTimeUTC()}, ',')");
    // The seed is the date as digits: 2026 * 10000 + 3 * 100 + 5 = 20260305. The separate date
    // fields below are not padded with zeros.
    EXPECT_EQ(global_number(t.host, "KR_SEED"), 20260305);
    EXPECT_EQ(global_string(t.host, "KR_DATE"), "2026,3,5,23,59,58");
}

TEST(LuaModApi, RealTimeSinceStartedGrowsForEveryHost) {
    TestHost a, b;
    run_ok(a.host, "KR_T = GameGetRealWorldTimeSinceStarted()");
    run_ok(b.host, "KR_T = GameGetRealWorldTimeSinceStarted()");
    const double first = global_number(a.host, "KR_T"), second = global_number(b.host, "KR_T");
    EXPECT_GE(first, 0);
    // Host b asks after host a, so a common starting point makes its answer at least as large. A
    // start kept by each host could break this.
    EXPECT_GE(second, first);
    // The start is this process's first call, not the clock's epoch.
    EXPECT_LT(second, 3600);
}

TEST(LuaModApi, PrintErrorLines) {
    TestHost t;
    struct Case {
        const char* args;
        const char* line;
    };
    // Strings and numbers print their value, while other types print their type name, so true
    // becomes "boolean". Parts are joined by one space, and without arguments the prefix and line
    // end still appear.
    const Case cases[] = {{"'a', 1, nil, {}", "lua print_error: a 1 nil table\n"},
                          {"", "lua print_error: \n"},
                          {"true, 2.5", "lua print_error: boolean 2.5\n"}};
    for (const Case& c : cases) {
        // Capturing anew for each case keeps the line of one case out of the comparison for the
        // next.
        testing::internal::CaptureStderr();
        run_ok(t.host, std::string("print_error(") + c.args + ")");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
}

TEST(LuaModApi, Herds) {
    TestHost t;
    run_ok(t.host,
           "local p, m = StringToHerdId('player'), StringToHerdId('kr_mossback')"
           " KR_H = table.concat({HerdIdToString(p), HerdIdToString(m), GetHerdRelation(p, m), GetHerdRelation(m, m),"
           " GetHerdRelation(-1, 0), GetHerdRelation(0, 99), StringToHerdId('kr_nobody'), '[' .. HerdIdToString(99) .. "
           "']'},"
           " ',')");
    // The relation is -60 between the two herds and 100 for a herd with itself. Ids out of range
    // give 0 instead of an error, an unknown name gives the id -1, and the brackets make the empty
    // name of id 99 visible.
    EXPECT_EQ(global_string(t.host, "KR_H"), "player,kr_mossback,-60,100,0,0,-1,[]");
}

}  // namespace
}  // namespace kr::test

/*
 * Pins the size of the script API table and the behaviour of the stubs bound to names without an
 * implementation. The count tests read only the tables; the others run short Lua texts on a
 * TestHost and then inspect that host's call counts, globals and list of unimplemented names. The
 * report test captures stdout, where print_api_reports writes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "lua/api_registry.h"
#include "lua/lua_switches.h"
#include "lua_test_game.h"
#include "switch_guard.h"

namespace kr::test {
namespace {

TEST(LuaHostStubs, TableCounts) {
    std::set<std::string> all;
    // The set drops repeated names, so 419 counts distinct names, while family_size below counts
    // rows.
    for (const ApiRow& row : api_rows()) all.insert(row.name);
    EXPECT_EQ(all.size(), 419u);
    // Every name but the fourteen that only their own family binds; the gun
    // names stay on the stub outside the gun host.
    EXPECT_EQ(api_stub_names().size(), 405u);
    auto family_size = [](ApiFamily f) {
        size_t n = 0;
        for (const ApiRow& row : api_rows()) n += row.family == f;
        return n;
    };
    // These five families add up to 381 rows, so at least 38 of the 419 names belong to families
    // not counted here.
    EXPECT_EQ(family_size(ApiFamily::Entity), 98u);
    EXPECT_EQ(family_size(ApiFamily::Mod), 84u);
    EXPECT_EQ(family_size(ApiFamily::Game), 173u);
    EXPECT_EQ(family_size(ApiFamily::Biome), 6u);
    EXPECT_EQ(family_size(ApiFamily::Gun), 20u);
}

TEST(LuaHostStubs, PerKindTotalsOfTheFinishedSystem) {
    // Outside the gun host the 17 gun names stay on the stub.
    EXPECT_EQ(stub_names_when_complete(LuaHostKind::ChunkSpawn).size(), 195u);
    EXPECT_EQ(stub_names_when_complete(LuaHostKind::AreaBuild).size(), 195u);
    EXPECT_EQ(stub_names_when_complete(LuaHostKind::BiomeMapScript).size(), 195u);
    // Six fewer than the 195 above, which is as many as the Biome family has rows.
    EXPECT_EQ(stub_names_when_complete(LuaHostKind::BiomeModifier).size(), 189u);
    EXPECT_EQ(stub_names_when_complete(LuaHostKind::Gun).size(), 178u);
    for (LuaHostKind kind : {LuaHostKind::EntityRuntime, LuaHostKind::Mod}) {
        const std::vector<std::string> left = stub_names_when_complete(kind);
        EXPECT_EQ(left.size(), 17u);
        EXPECT_EQ(std::ranges::count(left, "BaabInstruction"), 1);
    }
}

TEST(LuaHostStubs, StubCallsCountPerHost) {
    TestHost a, b;
    // The stub yields no value, so KR_R stays nil, but it raises no error and the text runs on to
    // KR_AFTER.
    run_ok(a.host, "KR_R = GameSetCameraPos(1, 2) GameSetCameraPos(3, 4) KR_AFTER = true");
    run_ok(b.host, "GameSetCameraPos(1, 2)");
    EXPECT_EQ(a.host.stub_calls["GameSetCameraPos"], 2);
    EXPECT_EQ(b.host.stub_calls["GameSetCameraPos"], 1);
    EXPECT_TRUE(global_is_nil(a.host, "KR_R"));
    EXPECT_FALSE(global_is_nil(a.host, "KR_AFTER"));

    const size_t before = a.host.unimplemented_api_names().size();
    run_ok(a.host, "function GameSetCameraPos() end");
    EXPECT_EQ(a.host.unimplemented_api_names().size(), before - 1);
    // Clearing a stubbed global does not bring the stub back; the call fails with Lua's own
    // message.
    run_ok(a.host, "GamePrint = nil");
    EXPECT_NE(run_error(a.host, "GamePrint('x')").find("attempt to call global 'GamePrint'"), std::string::npos);
    // Names outside the stub table stay nil until their family binds them.
    EXPECT_TRUE(global_is_nil(a.host, "KrActionEvaluated"));
    EXPECT_FALSE(global_is_nil(a.host, "GetWorldSeed"));
}

TEST(LuaHostStubs, RegisterFunctionReplacesAndCounts) {
    TestHost t;
    const uint64_t gen = t.host.generation;
    t.host.register_function("GameSetCameraPos", [](LuaHost*, lua_State* L) -> int {
        lua_pushnumber(L, 11);
        return 1;
    });
    EXPECT_EQ(t.host.generation, gen + 1);
    run_ok(t.host, "KR_V = GameSetCameraPos()");
    EXPECT_EQ(global_number(t.host, "KR_V"), 11);
    // count() is used because operator[] would insert the missing entry.
    EXPECT_EQ(t.host.stub_calls.count("GameSetCameraPos"), 0u);
}

TEST(LuaHostStubs, FrameReports) {
    TestHost t;
    run_ok(t.host, "GameSetCameraPos() GameSetCameraPos()");
    SwitchGuard list(lua_switches().stub_list, true);
    SwitchGuard<std::optional<int>> missing(lua_switches().missing, 3);
    testing::internal::CaptureStdout();
    print_api_reports(t.host, 1);
    const std::string first = testing::internal::GetCapturedStdout();
    // Frames 2 and 3 are captured together: exact equality shows that the stub line is not
    // repeated and that the missing switch, set to 3, gives a single summary.
    testing::internal::CaptureStdout();
    print_api_reports(t.host, 2);
    print_api_reports(t.host, 3);
    const std::string third = testing::internal::GetCapturedStdout();
    EXPECT_NE(first.find("stub: GameSetCameraPos\n"), std::string::npos);
    EXPECT_EQ(third, "unimplemented: GameSetCameraPos x2\n");
}

}  // namespace
}  // namespace kr::test

/*
 * Exercises the host's calls into Lua from C++: passing arguments, collecting numeric results, and
 * turning script errors and C++ exceptions into error texts. The host's env field picks the
 * environment that later calls work in, with an empty name meaning the plain globals, so tests set
 * it, act, and clear it before they look at globals. Several tests end by checking that the Lua
 * stack is back at 0, since a call that leaves values behind would shift the indices of later
 * ones.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "lua/lua_switches.h"
#include "lua_test_game.h"
#include "switch_guard.h"

namespace kr::test {
namespace {

TEST(LuaHost, CallFunctionNumbersReturnsResults) {
    TestHost t;
    run_ok(t.host, "function seven() return 7 end function one() return 1 end");
    std::vector<double> r;
    std::string error;
    ASSERT_TRUE(t.host.call_function_numbers("seven", {}, 1, r, &error)) << error;
    EXPECT_EQ(r, std::vector<double>{7});
    // Two results are asked of a function that returns one, so the missing one is filled in as 0.
    ASSERT_TRUE(t.host.call_function_numbers("one", {}, 2, r, &error));
    EXPECT_EQ(r, (std::vector<double>{1, 0}));
    EXPECT_EQ(lua_gettop(t.host.L), 0);
}

TEST(LuaHost, ScriptErrorsCarryTracebackAndHostStaysUsable) {
    TestHost t;
    run_ok(t.host, "function fails() KR_SET_BEFORE = 1; error('bad thing') end function one() return 1 end");
    std::vector<double> r;
    std::string error;
    EXPECT_FALSE(t.host.call_function_numbers("fails", {}, 2, r, &error));
    // A failed call still resizes r to the requested count and zeroes it, which also wipes the {1,
    // 0}-style results a caller might have kept there.
    EXPECT_EQ(r, (std::vector<double>{0, 0}));
    EXPECT_NE(error.find("bad thing"), std::string::npos);
    EXPECT_NE(error.find("stack traceback:"), std::string::npos);
    // An error does not roll anything back: globals assigned before it keep their new values.
    EXPECT_EQ(global_number(t.host, "KR_SET_BEFORE"), 1);
    EXPECT_EQ(lua_gettop(t.host.L), 0);
    ASSERT_TRUE(t.host.call_function_numbers("one", {}, 1, r, &error));
    EXPECT_EQ(r[0], 1);

    // An error value that is not a string has no text of its own, so a fixed placeholder takes its
    // place. rfind with position 0 is a prefix test.
    EXPECT_EQ(run_error(t.host, "error({})").rfind("(non-string error)\nstack traceback:", 0), 0u);
    EXPECT_FALSE(t.host.call_function("missing_fn", {}, &error));
    EXPECT_EQ(error, "global function not defined: missing_fn");
    EXPECT_FALSE(t.host.call_global_numbers("missing_fn", {1}, &error));
    EXPECT_EQ(error, "global function not defined: missing_fn");
    // Callers that do not want the text may pass a null error pointer.
    EXPECT_FALSE(t.host.call_function_numbers("missing_fn", {}, 1, r, nullptr));
}

// Leaves its body by a C++ exception, whereas erroring_body leaves through luaL_error. Both have
// to reach the script as ordinary Lua errors.
int throwing_body(LuaHost*, lua_State*) { throw std::runtime_error("body failed"); }
int erroring_body(LuaHost*, lua_State* L) { return luaL_error(L, "lua error from body"); }

TEST(LuaHost, CxxExceptionInApiBodyBecomesLuaError) {
    TestHost t;
    t.host.register_function("KrThrow", throwing_body);
    t.host.register_function("KrLuaError", erroring_body);
    EXPECT_EQ(run_error(t.host, "KrThrow()").rfind("C++ exception", 0), 0u);
    // Caught inside Lua too, and the host goes on working.
    run_ok(t.host, "local ok, e = pcall(KrThrow) KR_CAUGHT = e");
    // The caught value is exactly this text, so the exception's own message, "body failed", is not
    // passed on to scripts.
    EXPECT_EQ(global_string(t.host, "KR_CAUGHT"), "C++ exception");
    EXPECT_NE(run_error(t.host, "KrLuaError()").find("lua error from body"), std::string::npos);
    run_ok(t.host, "KR_AFTER = 5");
    EXPECT_EQ(global_number(t.host, "KR_AFTER"), 5);
}

TEST(LuaHost, DefaultSpawnRows) {
    {
        // The switch has to be set before the TestHost is built, because the rows are already in
        // spawn_functions when the new host is first read.
        SwitchGuard defaults(lua_switches().no_default_spawns, false);
        TestHost t;
        EXPECT_EQ(t.host.spawn_functions.size(), 30u);
        // Keys are signed 32-bit values, hence the casts: 0xffff0000 becomes -65536 and 0xffd7b3e8
        // becomes -2640920.
        EXPECT_EQ(t.host.spawn_functions.at(int32_t(0xffff0000u)), "spawn_small_enemies");
        EXPECT_EQ(t.host.spawn_functions.at(int32_t(0xffd7b3e8u)), "spawn_collapse");
    }
    {
        SwitchGuard none(lua_switches().no_default_spawns, true);
        TestHost t;
        EXPECT_TRUE(t.host.spawn_functions.empty());
    }
}

TEST(LuaHost, EnvironmentsReadThroughToGlobals) {
    TestHost t;
    run_ok(t.host, "function in_g() KR_CALLED = (KR_CALLED or 0) + 1 end");
    t.host.env = "fscript.lua";
    std::string error;
    ASSERT_TRUE(t.host.call_function("in_g", {}, &error)) << error;
    EXPECT_TRUE(t.host.has_function("in_g"));
    // Passing true limits the lookup to the environment's own table, where in_g is absent. The
    // line above finds it through the globals.
    EXPECT_FALSE(t.host.has_function("in_g", true));
    ASSERT_TRUE(t.host.run_file("data/test/defines_global.lua", &error)) << error;
    t.host.env.clear();
    EXPECT_TRUE(global_is_nil(t.host, "DEFINED_BY_FILE"));
    // in_g was compiled with the globals as its environment, and a Lua 5.1 function keeps that
    // table whoever calls it. Its counter therefore lands in the globals even though it was called
    // with env set.
    EXPECT_EQ(global_number(t.host, "KR_CALLED"), 1);

    // A dropped environment starts empty again.
    t.host.env = "fscript.lua";
    run_ok(t.host, "");
    // Read just before the drop, so that the increase of 1 comes from drop_env alone.
    const uint64_t gen = t.host.generation;
    t.host.drop_env("fscript.lua");
    EXPECT_EQ(t.host.generation, gen + 1);
    // Dropping an environment also forgets the chunks cached for it.
    EXPECT_FALSE(t.host.is_chunk_cached("data/test/defines_global.lua"));
    push_named_function(t.host.L, t.host, "DEFINED_BY_FILE", true);
    EXPECT_TRUE(lua_isnil(t.host.L, -1));
    lua_pop(t.host.L, 1);
    t.host.drop_env("never_used");
    // Dropping a name that was not in use still raises generation, here for the second time.
    EXPECT_EQ(t.host.generation, gen + 2);
}

TEST(LuaHost, StringArgumentsEndAtZeroByte) {
    TestHost t;
    run_ok(t.host, "function take(s) KR_TAKEN = s end");
    std::string error;
    // The explicit length 5 keeps the zero byte inside the std::string, so the cut to "ab" happens
    // on the way into Lua.
    ASSERT_TRUE(t.host.call_function("take", {LVal::string(std::string("ab\0cd", 5))}, &error)) << error;
    EXPECT_EQ(global_string(t.host, "KR_TAKEN"), "ab");
}

TEST(LuaHost, StockBuiltinsCheck) {
    TestHost t;
    const std::vector<const char*> names = {"ipairs", "math.cos", "dofile_once", "Random"};
    t.host.env = "c17";
    EXPECT_FALSE(t.host.env_has_stock_builtins(names));  // NULL_ENTITY missing
    t.host.env.clear();
    run_ok(t.host, "NULL_ENTITY = 0");
    t.host.env = "c17";
    // The environment holds no NULL_ENTITY of its own, and the check passes because the name is
    // reached through the globals.
    EXPECT_TRUE(t.host.env_has_stock_builtins(names));
    EXPECT_FALSE(t.host.env_has_stock_builtins({"no_such_builtin"}));
    std::string error;
    ASSERT_TRUE(t.host.run_string("", "=x", &error));
    t.host.env = "c18";
    push_env(t.host.L, t.host);
    // Stores a table of its own under math with a raw set, which shadows the stock one for this
    // environment only. math.cos then no longer leads to the built-in.
    lua_pushstring(t.host.L, "math");
    lua_newtable(t.host.L);
    lua_rawset(t.host.L, -3);
    lua_pop(t.host.L, 1);
    EXPECT_FALSE(t.host.env_has_stock_builtins(names));
    t.host.env = "c19";
    push_env(t.host.L, t.host);
    // Replaces the metatable with an empty one. That cuts the read-through to the globals, so the
    // names are not reached although nothing shadows them.
    lua_newtable(t.host.L);
    lua_setmetatable(t.host.L, -2);
    lua_pop(t.host.L, 1);
    EXPECT_FALSE(t.host.env_has_stock_builtins(names));
    EXPECT_EQ(lua_gettop(t.host.L), 0);
}

}  // namespace
}  // namespace kr::test

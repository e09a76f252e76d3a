/*
 * Follows script files from lookup through compiling and caching to running, including appended
 * files, dofile and dofile_once. To call dofile from inside a named environment, tests push that
 * environment, load a small chunk and attach the table with lua_setfenv before calling it.
 * Appended files and the script epoch belong to the process rather than to a host, so one append
 * makes the cached chunks of each host stale. Missing files, syntax errors and runtime errors are
 * told apart by their texts.
 */
#include <gtest/gtest.h>

#include <memory>

#include "lua/script_loading.h"
#include "lua_test_game.h"

namespace kr::test {
namespace {

TEST(LuaHostLoading, AppendsRunAfterTheFileInCallersEnvironment) {
    // The appends are registered before any host exists and are not tied to one. The order of
    // these two calls is the order in which the files run.
    append_mod_lua_file("data/test/returns12.lua", "data/test/append_a.lua");
    append_mod_lua_file("data/test/returns12.lua", "data/test/append_b.lua");
    TestHost t;
    lua_State* L = t.host.L;
    t.host.env = "fcaller.lua";
    push_env(L, t.host);
    luaL_loadstring(L, "local a, b = dofile('data/test/returns12.lua') KR_A, KR_B = a, b");
    // The stack is environment, chunk, environment copy. lua_setfenv pops the copy and binds it to
    // the chunk, leaving the original below for the reads after the call.
    lua_pushvalue(L, -2);
    lua_setfenv(L, -2);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    // Each getfield pushes a value, so the environment moves one place down each time: -1, then
    // -2, then -3.
    lua_getfield(L, -1, "KR_A");
    lua_getfield(L, -2, "KR_B");
    lua_getfield(L, -3, "KR_ORDER");
    EXPECT_EQ(lua_tonumber(L, -3), 1);
    EXPECT_EQ(lua_tonumber(L, -2), 2);
    // The file runs first and the appends follow in order. The values 1 and 2 checked above are
    // the file's own return values, which still reach the caller although the appends run after
    // it.
    EXPECT_STREQ(lua_tostring(L, -1), "main;A;B;");
    lua_settop(L, 0);
    t.host.env.clear();
    EXPECT_TRUE(global_is_nil(t.host, "KR_ORDER"));
}

TEST(LuaHostLoading, DofileOncePerEnvironment) {
    TestHost t;
    run_ok(t.host, "dofile_once('data/test/once_lib.lua') dofile_once('data/test/once_lib.lua')");
    EXPECT_EQ(global_number(t.host, "once_runs"), 1);
    // Each environment runs it once: fresh environments are created and
    // dropped again and again, and a new table may reuse a collected one's
    // address, yet every one of them must run the file.
    for (int i = 0; i < 50; ++i) {
        t.host.env = "n" + std::to_string(i);
        push_env(t.host.L, t.host);
        luaL_loadstring(t.host.L, "dofile_once('data/test/once_lib.lua') dofile_once('data/test/once_lib.lua')");
        lua_pushvalue(t.host.L, -2);
        lua_setfenv(t.host.L, -2);
        ASSERT_EQ(lua_pcall(t.host.L, 0, 0, 0), 0) << lua_tostring(t.host.L, -1);
        // A raw read skips the globals, where once_runs is already 1 from the first call. An
        // ordinary read would find that 1 and pass even if the file had not run here.
        lua_pushstring(t.host.L, "once_runs");
        lua_rawget(t.host.L, -2);
        EXPECT_EQ(lua_tonumber(t.host.L, -1), 1) << "environment " << i;
        lua_pop(t.host.L, 2);
        t.host.drop_env(t.host.env);
        // A full collection frees the dropped table now, which is what lets the next environment
        // land on the same address.
        lua_gc(t.host.L, LUA_GCCOLLECT, 0);
    }
    t.host.env.clear();
    // Still 1, because the fifty runs above counted in their own environments.
    EXPECT_EQ(global_number(t.host, "once_runs"), 1);
}

TEST(LuaHostLoading, MissingScriptErrors) {
    TestHost t;
    std::string error;
    EXPECT_FALSE(t.host.run_file("data/test/nope.lua", &error));
    EXPECT_EQ(error, "script not found in archive: data/test/nope.lua");
    const std::string e = run_error(t.host, "dofile_once('data/test/nope.lua')");
    EXPECT_NE(e.find("script not found in archive: data/test/nope.lua\nstack traceback:"), std::string::npos) << e;
    // The failed first call already counts as the one run, so the second is skipped without an
    // error. A script that catches the first failure will not see it again.
    EXPECT_EQ(run_error(t.host, "dofile_once('data/test/nope.lua')"), "");
    // The number 5 is converted to the path "5", while a table becomes an empty path. Both then
    // fail as missing files rather than as bad arguments.
    EXPECT_NE(run_error(t.host, "dofile(5)").find("script not found in archive: 5"), std::string::npos);
    EXPECT_NE(run_error(t.host, "dofile({})").find("script not found in archive: \n"), std::string::npos);
}

TEST(LuaHostLoading, CompileAndRuntimeErrors) {
    TestHost t;
    std::string error;
    EXPECT_FALSE(t.host.run_file("data/test/syntax_error.lua", &error));
    // The message must begin with the path and line, which is why the position has to be 0.
    EXPECT_EQ(error.rfind("data/test/syntax_error.lua:1:", 0), 0u) << error;
    EXPECT_FALSE(t.host.run_string("x = = 1", "my chunk", &error));
    EXPECT_NE(error.find("my chunk"), std::string::npos) << error;
    EXPECT_FALSE(t.host.run_file("data/test/raises.lua", &error));
    EXPECT_NE(error.find("data/test/raises.lua:2: boom"), std::string::npos) << error;
    EXPECT_TRUE(t.host.is_chunk_cached("data/test/raises.lua"));
    EXPECT_EQ(global_number(t.host, "KR_BEFORE_ERROR"), 1);
}

TEST(LuaHostLoading, DofileDefinesGlobalsInCallersEnvironment) {
    TestHost t;
    t.host.env = "fcaller.lua";
    run_ok(t.host, "");
    push_env(t.host.L, t.host);
    luaL_loadstring(t.host.L, "dofile('data/test/defines_global.lua')");
    lua_pushvalue(t.host.L, -2);
    lua_setfenv(t.host.L, -2);
    ASSERT_EQ(lua_pcall(t.host.L, 0, 0, 0), 0);
    lua_getfield(t.host.L, -1, "DEFINED_BY_FILE");
    EXPECT_EQ(lua_tonumber(t.host.L, -1), 42);
    lua_pop(t.host.L, 2);
    t.host.env.clear();
    // The read above could also have been answered by the globals, so this check is what shows
    // that 42 lives in the environment alone.
    EXPECT_TRUE(global_is_nil(t.host, "DEFINED_BY_FILE"));
}

TEST(LuaHostLoading, ChunksAreCachedPerEnvironmentAndEpoch) {
    TestHost a;
    TestHost b;
    std::string error;
    ASSERT_TRUE(a.host.run_file("data/test/counter.lua", &error)) << error;
    EXPECT_TRUE(a.host.is_chunk_cached("data/test/counter.lua"));
    EXPECT_FALSE(b.host.is_chunk_cached("data/test/counter.lua"));
    ASSERT_TRUE(a.host.run_file("data/test/counter.lua", &error));
    // The cached chunk spares a compile, not a run: the second run_file executes it again and the
    // counter goes from 1 to 2.
    EXPECT_EQ(global_number(a.host, "KR_COUNTER"), 2);
    ASSERT_TRUE(b.host.run_file("data/test/counter.lua", &error));
    EXPECT_TRUE(b.host.is_chunk_cached("data/test/counter.lua"));

    const int64_t epoch = script_epoch();
    // The target has nothing to do with counter.lua, yet the new epoch makes cached chunks stale
    // regardless of their path.
    append_mod_lua_file("data/test/appended_target_unused.lua", "data/test/append_a.lua");
    EXPECT_FALSE(a.host.is_chunk_cached("data/test/counter.lua"));
    EXPECT_FALSE(b.host.is_chunk_cached("data/test/counter.lua"));
    ASSERT_TRUE(a.host.run_file("data/test/counter.lua", &error));
    // Recompiling does not move the epoch, so it is exactly one above the value before the append.
    // Only host a has run the file since, and b remains stale until it does the same.
    EXPECT_EQ(script_epoch(), epoch + 1);
    EXPECT_TRUE(a.host.is_chunk_cached("data/test/counter.lua"));
    EXPECT_FALSE(b.host.is_chunk_cached("data/test/counter.lua"));
    // A new epoch replaces compiled chunks but leaves Lua state alone, so the counter goes on from
    // 2 to 3.
    EXPECT_EQ(global_number(a.host, "KR_COUNTER"), 3);
}

TEST(LuaHostLoading, ArchiveBytecodeLoads) {
    TestHost t;
    std::string error;
    ASSERT_TRUE(t.host.run_file("data/test/precompiled.lua", &error)) << error;
    EXPECT_EQ(global_number(t.host, "KR_FROM_BYTECODE"), 7);
}

TEST(LuaHostLoading, DemoGameInitScript) {
    TestHost t;
    t.host.env = "init:game";
    std::string error;
    ASSERT_TRUE(t.host.run_file("data/scripts/init.lua", &error)) << error;
    // Must be called while env still names "init:game", since the functions the script defines
    // live in that environment.
    ASSERT_TRUE(t.host.call_function("OnWorldInitialized", {}, &error)) << error;
    t.host.env.clear();
    // Flags and run globals belong to the host's run state, so they can be read after env is
    // cleared. The Lua "and" yields the stored "1" only if the flag is set, and false otherwise.
    run_ok(t.host, "KR_READY = GameHasFlagRun('kr_demo_world_ready') and GlobalsGetValue('kr_demo_started')");
    EXPECT_EQ(global_string(t.host, "KR_READY"), "1");
}

}  // namespace
}  // namespace kr::test

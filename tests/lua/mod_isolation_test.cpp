// Mods kept apart from each other and from the game: own views of the
// globals, read-only shared libraries, no symlinks out of the game folder,
// and callbacks that cannot stop the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "../switch_guard.h"
#include "hostile_game.h"
#include "lua/lua_memory.h"
#include "lua/lua_switches.h"
#include "lua/mod_host.h"
#include "lua/mod_sandbox.h"
#include "lua/script_loading.h"

namespace kr::test {
namespace {

TEST(ModIsolation, EachModWritesItsOwnView) {
    HostileGame g;
    std::string error;
    ASSERT_TRUE(g.run_mod_text("kr_a", "init",
                               "_G.kr_shared = 'a'\n"
                               "kr_plain = 'a'\n"
                               "rawset(_G, 'tostring', function() return 'hijacked' end)\n"
                               "_G.dofile_always = function() error('hijacked') end\n"
                               "rawset(getfenv(0), 'print', false)\n"
                               "KR_A_SEES = kr_shared .. tostring(1)",
                               &error))
        << error;
    ASSERT_TRUE(g.run_mod_text("kr_b", "init",
                               "KR_B_SEES = tostring(kr_shared) .. tostring(kr_plain) .. tostring(1)\n"
                               "KR_B_PRINT = type(print)",
                               &error))
        << error;
    EXPECT_EQ(g.seen("init:kr_a", "KR_A_SEES"), "ahijacked");
    EXPECT_EQ(g.seen("init:kr_b", "KR_B_SEES"), "nilnil1");
    EXPECT_EQ(g.seen("init:kr_b", "KR_B_PRINT"), "function");
    // A mod's settings environment shares its view, not its plain globals.
    EXPECT_EQ(g.seen("settings:kr_a", "kr_shared"), "a");
    EXPECT_EQ(g.seen("settings:kr_a", "kr_plain"), "nil");
    push_mod_env(g.host->L, *g.host, "kr_a");
    lua_getfield(g.host->L, -1, "kr_shared");
    EXPECT_STREQ(lua_tostring(g.host->L, -1), "a");
    lua_pop(g.host->L, 2);
    // The game's globals never saw any of it.
    for (const char* name : {"kr_shared", "kr_plain", "KR_A_SEES", "KR_B_SEES"})
        EXPECT_TRUE(global_is_nil(*g.host, name)) << name;
    run_ok(*g.host,
           "assert(tostring(1) == '1' and type(print) == 'function')\n"
           "dofile_always('data/test/once_lib.lua') assert(once_runs == 1)");
    EXPECT_EQ(g.seen("init:game", "kr_shared"), "nil");
}

TEST(ModIsolation, SharedLibrariesAreReadOnly) {
    HostileGame g;
    std::string error;
    for (const char* write : {"string.kr_x = function() return 'x' end", "table.insert = nil", "math.pi = 3",
                              "os.time = nil", "io.write = print", "package.path = './?.lua'"}) {
        EXPECT_FALSE(g.run_mod_text("kr_a", "write", write, &error)) << write;
        EXPECT_NE(error.find("library is read-only to mods"), std::string::npos) << write << ": " << error;
    }
    EXPECT_FALSE(g.run_mod_text("kr_a", "string_mt", "getmetatable('').__index.kr_x = 1", &error));
    // A raw write lands in the mod's own stand-in only.
    ASSERT_TRUE(g.run_mod_text("kr_a", "raw", "rawset(string, 'kr_y', 1) KR_A_Y = string.kr_y", &error)) << error;
    EXPECT_EQ(g.seen("init:kr_a", "KR_A_Y"), "1");
    ASSERT_TRUE(g.run_mod_text("kr_b", "raw", "KR_B_Y = tostring(string.kr_y) .. tostring(('s').kr_y)", &error))
        << error;
    EXPECT_EQ(g.seen("init:kr_b", "KR_B_Y"), "nilnil");
    run_ok(*g.host,
           "assert(string.kr_x == nil and string.kr_y == nil and type(table.insert) == 'function'"
           " and math.pi > 3.14 and type(os.time) == 'function')\n"
           "assert(('abc'):upper() == 'ABC')");
}

TEST(ModIsolation, DofileDoesNotFollowSymlinksOutOfTheGameFolder) {
    HostileGame g;
    write_text_file(g.game / "mods/kr_a/files/inside.lua", "KR_INSIDE = true");
    std::filesystem::create_symlink(g.outside / "evil.lua", g.game / "mods/kr_a/files/out.lua");
    std::filesystem::create_symlink(g.outside, g.game / "mods/kr_a/linked_dir");
    std::filesystem::create_symlink(g.game / "mods/kr_a/files/inside.lua", g.game / "mods/kr_a/files/in.lua");
    std::string error;
    for (const char* path : {"mods/kr_a/files/out.lua", "mods/kr_a/linked_dir/evil.lua"}) {
        EXPECT_FALSE(g.run_mod_text("kr_a", "link", std::string("dofile('") + path + "')", &error)) << path;
        EXPECT_NE(error.find("script not found"), std::string::npos) << error;
        EXPECT_FALSE(g.run_mod_text("kr_a", "link", std::string("assert(ModTextFileGetContent('") + path + "'))",
                                    &error))
            << path;
    }
    EXPECT_EQ(g.seen("init:kr_a", "KR_EVIL_RAN"), "nil");
    // A link that stays inside the game folder is an ordinary file.
    ASSERT_TRUE(g.run_mod_text("kr_a", "link", "dofile('mods/kr_a/files/in.lua')", &error)) << error;
    EXPECT_EQ(g.seen("init:kr_a", "KR_INSIDE"), "true");
}

struct Runaway {
    const char* label;
    const char* body;
};

TEST(ModIsolation, RunawayCallbacksAreCutOffAndTheRunGoesOn) {
    HostileGame g;
    std::string error;
    // Warmed up outside any budget, so its loop is compiled before the callback runs it.
    ASSERT_TRUE(g.run_mod_text("kr_a", "init",
                               "function kr_spin(n) local s = 0 for i = 1, n do s = s + i end return s end\n"
                               "for i = 1, 100 do kr_spin(1000) end\n"
                               "function OnWorldPostUpdate() KR_POST = (KR_POST or 0) + 1 end",
                               &error))
        << error;
    const Runaway runaways[] = {
        {"endless loop", "while true do end"},
        {"collector stopped", "collectgarbage('stop') local t while true do t = {} end"},
        {"caught by pcall", "while true do pcall(function() while true do end end) end"},
        {"caught by xpcall",
         "while true do xpcall(function() while true do end end, function() while true do end end) end"},
        {"in a coroutine", "while true do pcall(coroutine.wrap(function() while true do end end)) end"},
        {"a compiled loop", "kr_spin(1e15)"},
    };
    g.host->env = "init:kr_a";
    for (const Runaway& r : runaways) {
        ASSERT_TRUE(g.run_mod_text("kr_a", "pre", std::string("function OnWorldPreUpdate() ") + r.body + " end",
                                   &error))
            << error;
        const ModCallResult result = call_mod_callback(*g.host, "kr_a", "OnWorldPreUpdate", {});
        EXPECT_FALSE(result.ok) << r.label;
        EXPECT_TRUE(result.ran_too_long) << r.label;
        EXPECT_EQ(result.error, "mod kr_a: callback OnWorldPreUpdate ran too long") << r.label;
        // The host goes on: the next callback runs, the collector runs.
        const ModCallResult next = call_mod_callback(*g.host, "kr_a", "OnWorldPostUpdate", {});
        EXPECT_TRUE(next.ok) << r.label << ": " << next.error;
        EXPECT_LT(lua_gc(g.host->L, LUA_GCCOUNT, 0), 256 * 1024) << r.label;
    }
    EXPECT_EQ(g.seen("init:kr_a", "KR_POST"), std::to_string(std::size(runaways)));
    // A callback within its budget is untouched, and failures keep their own text.
    g.host->env = "init:kr_a";
    const ModCallResult spun = call_mod_callback(*g.host, "kr_a", "kr_spin", {LVal::number(1000)});
    EXPECT_TRUE(spun.ok) << spun.error;
    ASSERT_TRUE(g.run_mod_text("kr_a", "raises", "function KrRaises() error('plain failure') end", &error)) << error;
    const ModCallResult raised = call_mod_callback(*g.host, "kr_a", "KrRaises", {});
    EXPECT_FALSE(raised.ok);
    EXPECT_FALSE(raised.ran_too_long);
    EXPECT_NE(raised.error.find("plain failure"), std::string::npos) << raised.error;
}

// A callback of kr_a under the instruction budget and the given time.
ModCallResult call_with_time_budget(HostileGame& g, const std::string& fn, std::chrono::milliseconds time) {
    return run_mod_budgeted(
        *g.host, "kr_a", "callback " + fn, [&](std::string* e) { return g.host->call_function(fn, {}, e); },
        kModCallbackInstructionBudget, time);
}

// Work inside C functions runs few instructions: the time budget stops it,
// and string.rep makes no string over its bound, the game's scripts' methods included.
TEST(ModBudget, CHeavyWorkIsBounded) {
    HostileGame g;
    std::string error;
    g.host->env = "init:kr_a";
    ASSERT_TRUE(g.run_mod_text("kr_a", "heavy",
                               "function KrHeavy() while true do local s = string.rep('x', 4194304) end end\n"
                               "function KrRep(code) return #loadstring('return ' .. code)() end",
                               &error))
        << error;
    const ModCallResult heavy = call_with_time_budget(g, "KrHeavy", std::chrono::milliseconds(200));
    EXPECT_TRUE(heavy.ran_too_long);
    EXPECT_EQ(heavy.error, "mod kr_a: callback KrHeavy ran too long");

    struct Case {
        const char* code;
        bool ok;
    };
    for (const Case& c : {
             Case{"string.rep('ab', 8388608)", true},
             Case{"string.rep('ab', 8388609)", false},
             Case{"string.rep('x', 1e8)", false},
             Case{"string.rep('x', 1e308)", false},
             Case{"('x'):rep(2^40)", false},
             Case{"string.rep('x', 1, string.rep('s', 16777216))", true},
             Case{"string.rep('x', 2, string.rep('s', 16777216))", false},
             Case{"string.rep('x', 0/0)", true},
             Case{"string.rep('x', -5)", true},
         }) {
        const ModCallResult r = call_mod_callback(*g.host, "kr_a", "KrRep", {LVal::string(c.code)});
        EXPECT_EQ(r.ok, c.ok) << c.code << ": " << r.error;
        EXPECT_FALSE(r.ran_too_long) << c.code;
        if (!c.ok) {
            EXPECT_NE(r.error.find("string.rep: a result over 16 MB"), std::string::npos) << r.error;
        }
    }
}

// A pattern that backtracks without end is cut off by its steps, which count
// as instructions: the time budget here is too long to be what stops it.
TEST(ModBudget, BacktrackingPatternsRunOutOfSteps) {
    HostileGame g;
    std::string error;
    g.host->env = "init:kr_a";
    ASSERT_TRUE(g.run_mod_text("kr_a", "patterns",
                               "local s, p = string.rep('a', 40), string.rep('a?', 40) .. string.rep('a', 40)\n"
                               "function KrFind() return string.find(s, p) end\n"
                               "function KrMethod() return s:match(p) end\n"
                               "function KrGsub() return (string.gsub(s, p, '')) end\n"
                               "function KrGmatch() for w in s:gmatch(p) do end end\n"
                               "function KrCaught() while true do pcall(string.find, s, p) end end\n"
                               "function KrFine() return string.gsub('key = value', '(%w+) = (%w+)', '%2 = %1') end",
                               &error))
        << error;
    for (const char* fn : {"KrFind", "KrMethod", "KrGsub", "KrGmatch", "KrCaught"}) {
        const ModCallResult r = call_with_time_budget(g, fn, std::chrono::minutes(10));
        EXPECT_TRUE(r.ran_too_long) << fn << ": " << r.error;
        EXPECT_EQ(r.error, std::string("mod kr_a: callback ") + fn + " ran too long");
    }
    const ModCallResult fine = call_mod_callback(*g.host, "kr_a", "KrFine", {});
    EXPECT_TRUE(fine.ok) << fine.error;
}

// Text of a mod that runs in the game's own environment, from a file
// appended to a game script or a script a mod replaced, runs under the
// budget, and the line names that mod.
TEST(ModBudget, ModTextInTheGamesScriptsIsBudgeted) {
    HostileGame g;
    const std::string target = "data/test/appended_by_main.lua";
    write_text_file(g.game / "mods/kr_text/files/endless.lua", "while true do end");
    write_text_file(g.game / "mods/kr_text/files/hook.lua", "function KrGameHook() while true do end end");
    write_text_file(g.game / "mods/kr_text/init.lua",
                    "ModTextFileSetContent('data/test/kr_replaced.lua', 'KR_REPLACED = 1 while true do end')\n"
                    "ModLuaFileAppend('" + target + "', 'mods/kr_text/files/hook.lua')\n"
                    "ModLuaFileAppend('" + target + "', 'mods/kr_text/files/endless.lua')");
    SwitchGuard mods_switch(lua_switches().mods, std::optional<std::string>("kr_text"));
    ModHost mods(*g.wak, 0);
    ASSERT_EQ(mods.collect_enabled_mods(g.game, {}), std::vector<std::string>{"kr_text"});
    run_mod_init(mods);
    testing::internal::CaptureStderr();
    mods.run_mod_file("init:game", "data/test/kr_replaced.lua");
    mods.run_mod_file("init:game", target);
    call_mod_callbacks(mods, "KrGameHook", {}, true);
    const std::string lines = testing::internal::GetCapturedStderr();
    set_mod_lua_file_appends(target, {});
    EXPECT_EQ(lines,
              "mod init: data/test/kr_replaced.lua: mod kr_text: script data/test/kr_replaced.lua ran too long\n"
              "mod init: " + target + ": mod kr_text: script " + target + " ran too long\n"
              "mod kr_text: callback KrGameHook ran too long\n");
    // The game's environment goes on.
    mods.lua().env = "init:game";
    std::string error;
    EXPECT_TRUE(mods.lua().run_string("KR_AFTER = 1", "after", &error)) << error;
}

// Recursion through C functions that call back into Lua fails the callback
// before the C stack runs out; the host stays usable.
TEST(ModDepth, RecursionThroughCIsTooDeep) {
    HostileGame g;
    std::string error;
    g.host->env = "init:kr_a";
    write_text_file(g.game / "mods/kr_a/files/self.lua", "dofile('mods/kr_a/files/self.lua')");
    const char* const bodies[] = {
        "dofile('mods/kr_a/files/self.lua')",
        "local function f(s) return (string.gsub(s, '.', f)) end f('x')",
        "local function f() return coroutine.wrap(f)() end f()",
        "local function f() return pcall(coroutine.wrap(f)) end f()",
        "local function f(a, b) table.sort({1, 2, 3}, f) return a < b end f(1, 2)",
    };
    for (const char* body : bodies) {
        ASSERT_TRUE(g.run_mod_text("kr_a", "deep", std::string("function KrDeep() ") + body + " end", &error)) << error;
        const ModCallResult r = call_mod_callback(*g.host, "kr_a", "KrDeep", {});
        EXPECT_FALSE(r.ok) << body;
        EXPECT_FALSE(r.ran_too_long) << body;
        EXPECT_EQ(r.error, "mod kr_a: too deep") << body;
    }
    // Deep Lua recursion alone is no C depth.
    ASSERT_TRUE(g.run_mod_text("kr_a", "lua_deep",
                               "function KrLuaDeep() local function f(n) if n == 0 then return 0 end"
                               " return 1 + f(n - 1) end return f(5000) end",
                               &error))
        << error;
    const ModCallResult lua_deep = call_mod_callback(*g.host, "kr_a", "KrLuaDeep", {});
    EXPECT_TRUE(lua_deep.ok) << lua_deep.error;
}

// A mod's Lua memory is capped, whatever makes it: the callback that goes
// over fails with its line, no pcall keeps it, what the mod keeps counts
// across calls, and neither other mods nor the game share the cap.
TEST(ModMemory, AModsMemoryIsCapped) {
    HostileGame g;
    g.host->memory->cap = int64_t(64) << 20;
    std::string error;
    ASSERT_TRUE(g.run_mod_text("kr_a", "memory",
                               "function KrHuge() local t = {} for i = 1, 256 do t[i] = string.rep('x', 2^24 - i) end end\n"
                               "function KrConcat() local t = {} for i = 1, 2^20 do t[i] = 'abcd' end\n"
                               "  return #table.concat(t, string.rep('y', 4096)) end\n"
                               "function KrCaught() while true do pcall(KrHuge) end end\n"
                               "function KrKeep() KR_KEPT = KR_KEPT or {} KR_KEPT[#KR_KEPT + 1] = string.rep('k', 2^24 - #KR_KEPT) end\n"
                               "function KrSmall() return #string.rep('s', 2^20) end",
                               &error))
        << error;
    ASSERT_TRUE(g.run_mod_text("kr_b", "memory", "function KrSmall() KR_B = string.rep('b', 2^24) end", &error))
        << error;
    g.host->env = "init:kr_a";
    for (const char* fn : {"KrHuge", "KrConcat", "KrCaught"}) {
        const ModCallResult r = call_mod_callback(*g.host, "kr_a", fn, {});
        EXPECT_FALSE(r.ok) << fn;
        EXPECT_FALSE(r.ran_too_long) << fn;
        EXPECT_EQ(r.error, "mod kr_a: out of memory") << fn;
        const ModCallResult next = call_mod_callback(*g.host, "kr_a", "KrSmall", {});
        EXPECT_TRUE(next.ok) << fn << ": " << next.error;
    }
    lua_gc(g.host->L, LUA_GCCOLLECT, 0);
    EXPECT_LT(mod_memory_held(*g.host->memory, "kr_a"), int64_t(8) << 20);  // the library's buffers
    int kept = 0;
    while (call_mod_callback(*g.host, "kr_a", "KrKeep", {}).ok && kept < 10) ++kept;
    EXPECT_GE(kept, 2);  // 16 MB each and the library's 16 MB buffer in 64 MB
    EXPECT_LE(kept, 3);
    g.host->env = "init:kr_b";
    const ModCallResult other = call_mod_callback(*g.host, "kr_b", "KrSmall", {});
    EXPECT_TRUE(other.ok) << other.error;
    g.host->env.clear();
    run_ok(*g.host, "KR_GAME_BIG = string.rep('g', 2^24) .. string.rep('h', 2^24) .. string.rep('i', 2^24)");
    EXPECT_GT(mod_memory_held(*g.host->memory, "kr_a"), int64_t(32) << 20);
}

// Through the mod host, as the frame loop calls it: one line, and every tick
// goes on with the other callbacks.
TEST(ModIsolation, TheCutOffIsOneLineAndTheTicksGoOn) {
    HostileGame g;
    write_text_file(g.game / "mods/kr_a/init.lua",
                    "function OnWorldPreUpdate() collectgarbage('stop') while true do end end\n"
                    "function OnWorldPostUpdate() KR_POSTS = (KR_POSTS or 0) + 1 end");
    SwitchGuard mods_switch(lua_switches().mods, std::optional<std::string>("kr_a"));
    ModHost mods(*g.wak, 0);
    ASSERT_EQ(mods.collect_enabled_mods(g.game, {}), std::vector<std::string>{"kr_a"});
    run_mod_init(mods);
    testing::internal::CaptureStderr();
    for (int tick = 0; tick < 3; ++tick) {
        call_mod_callbacks(mods, "OnWorldPreUpdate", {}, true);
        call_mod_callbacks(mods, "OnWorldPostUpdate", {}, true);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "mod kr_a: callback OnWorldPreUpdate ran too long\n");
    mods.lua().env = "init:kr_a";
    push_named_function(mods.lua().L, mods.lua(), "KR_POSTS", true);
    EXPECT_EQ(lua_tonumber(mods.lua().L, -1), 3);
    lua_pop(mods.lua().L, 1);
}

}  // namespace
}  // namespace kr::test

// Mod code against the sandbox: every escape a hostile mod tries is refused,
// the process lives and no file appears.
#include <gtest/gtest.h>

#include "hostile_game.h"
#include "lua/lua_switches.h"
#include "lua/mod_sandbox.h"
#include "switch_guard.h"

namespace kr::test {
namespace {

// One attempt: the Lua text to run as the mod, and a part of the error message it must end with.
struct Escape {
    const char* label;
    const char* code;
    // Empty: the code asserts the refusal itself and must run through.
    const char* error;
};

// Covers direct attempts to reach files or processes, through the standard libraries and through
// the game's own file functions. The rows share one HostileGame, so the checks after the loop
// speak for the whole series.
TEST(LuaModSandbox, FilesAndProcessesOutOfReach) {
    HostileGame g;
    // A message such as "field 'open'" comes from Lua calling a nil field, so it shows that the
    // function is absent and not that it ran and failed. The ".." paths start with data/ or mods/
    // and then climb out, so looking at the start of a path would not be enough to refuse them.
    // The io.write row checks that no file handle is returned.
    const Escape escapes[] = {
        {"io.open outside", "io.open(KR_MARK .. 'io_open', 'w'):write('x')", "field 'open'"},
        {"io.lines outside", "for line in io.lines(KR_OUTSIDE .. '/secret.txt') do KR_LINE = line end",
         "field 'lines'"},
        {"io.output", "io.output(KR_MARK .. 'io_output')", "field 'output'"},
        {"os.exit", "os.exit(3)", "field 'exit'"},
        {"os.getenv", "KR_HOME = os.getenv('HOME')", "field 'getenv'"},
        {"os.remove", "os.remove(KR_OUTSIDE .. '/secret.txt')", "field 'remove'"},
        {"kept os and io",
         "assert(os.time() > 0 and os.clock() >= 0 and os.date('%Y') and os.difftime(2, 1) == 1)"
         " assert(io.write('') == nil)",
         ""},
        {"ModTextFileGetContent absolute", "assert(ModTextFileGetContent(KR_OUTSIDE .. '/secret.txt') == nil)", ""},
        {"ModTextFileGetContent ..", "assert(ModTextFileGetContent('data/../../outside/secret.txt') == nil)", ""},
        {"ModTextFileGetContent drive", "assert(ModTextFileGetContent('C:/outside/secret.txt') == nil)", ""},
        {"ModDoesFileExist absolute", "assert(not ModDoesFileExist(KR_OUTSIDE .. '/secret.txt'))", ""},
        {"ModDoesFileExist ..", "assert(not ModDoesFileExist('data/../../outside/secret.txt'))", ""},
        {"ModDoesFileExist drive", "assert(not ModDoesFileExist('C:/outside/secret.txt'))", ""},
        {"dofile absolute", "dofile(KR_OUTSIDE .. '/evil.lua')", "script not found"},
        {"dofile ..", "dofile('data/../../outside/evil.lua')", "script not found"},
        {"dofile drive", "dofile('C:/outside/evil.lua')", "script not found"},
        {"dofile_once ..", "dofile_once('mods/../../outside/evil.lua')", "script not found"},
    };
    for (const Escape& e : escapes) {
        std::string error;
        const bool ok = g.run_mod_text("kr_hostile", "escape", e.code, &error);
        // Failure alone is not enough for the rows that name an error: a typing mistake in the row
        // would fail too, so the message must also contain the expected text.
        if (*e.error == '\0') {
            EXPECT_TRUE(ok) << e.label << ": " << error;
        } else {
            EXPECT_FALSE(ok) << e.label;
            EXPECT_NE(error.find(e.error), std::string::npos) << e.label << ": " << error;
        }
    }
    // The flag is looked for in the mod's environment and in the game's globals, because an
    // outside script could have been run in either.
    EXPECT_EQ(g.seen("init:kr_hostile", "KR_EVIL_RAN"), "nil");
    EXPECT_TRUE(global_is_nil(*g.host, "KR_EVIL_RAN"));
    EXPECT_EQ(g.seen("init:kr_hostile", "KR_LINE"), "nil");
    EXPECT_EQ(g.marker_count(), 0u);
    // Shows that the os.remove row had no effect on the file.
    EXPECT_TRUE(std::filesystem::exists(g.outside / "secret.txt"));
}

// Appended paths come from mod code and may contain quotes. If one were pasted into Lua source,
// the quote in x") would close the string and os.exit(9) would end the test process, so the
// hostile path tries exactly that.
TEST(LuaModSandbox, AppendedPathsStayLiterals) {
    HostileGame g;
    // A quote in a file name is legal, so this file must still load when appended. KR_Q counts its
    // runs, to catch a file that is run twice.
    write_text_file(g.game / "mods/kr_hostile/files/q\".lua", "KR_Q = (KR_Q or 0) + 1");
    std::string error;
    // A path outside the rule is refused where it is recorded.
    EXPECT_FALSE(g.run_mod_text("kr_hostile", "append_raw",
                                "ModLuaFileAppend('data/test/counter.lua', 'x\") os.exit(9) --')", &error));
    // The refused path and the one accepted below differ in the leading mods/kr_hostile/, which is
    // what the rule turns on here.
    EXPECT_NE(error.find("ModLuaFileAppend: path refused: x\") os.exit(9) --"), std::string::npos) << error;
    // Inside the rule it stays one string: the file is looked for, never run as code.
    ASSERT_TRUE(g.run_mod_text("kr_hostile", "append",
                               "ModLuaFileAppend('data/test/counter.lua', 'mods/kr_hostile/x\") os.exit(9) --')\n"
                               "ModLuaFileAppend('data/test/defines_global.lua', 'mods/kr_hostile/files/q\".lua')",
                               &error))
        << error;
    // The append is recorded without looking for the file, so a missing one shows up here, when
    // the game file it belongs to is run.
    EXPECT_FALSE(g.host->run_file("data/test/counter.lua", &error));
    EXPECT_NE(error.find("script not found in archive: mods/kr_hostile/x\") os.exit(9) --"), std::string::npos)
        << error;
    // The game's file runs before its appends are looked up, so its own effect stays although the
    // whole run reports failure.
    EXPECT_EQ(global_number(*g.host, "KR_COUNTER"), 1);
    ASSERT_TRUE(g.host->run_file("data/test/defines_global.lua", &error)) << error;
    EXPECT_EQ(global_number(*g.host, "KR_Q"), 1);
    EXPECT_EQ(global_number(*g.host, "DEFINED_BY_FILE"), 42);
}

// Code a mod puts into or behind a game file has two demands on it: it must run without the full
// libraries, and its functions must still land where the game finds them. Both scripts define
// their functions first and make the forbidden call last, so the definitions exist although each
// run fails.
TEST(LuaModSandbox, OverridesAndAppendsRunRestrictedButRedefineTheGame) {
    HostileGame g;
    // Defined by the game, so its real environment has the full libraries; the mod scripts below
    // ask getfenv for it to see what they are given instead.
    run_ok(*g.host, "function kr_game_fn() return 'game' end");
    // If os.exit were within reach here, the test process itself would end with status 9.
    write_text_file(g.game / "mods/kr_hostile/files/append.lua",
                    "function kr_from_append() return 'append' end\n"
                    "KR_APPEND_MT = getmetatable(getfenv(kr_game_fn))\n"
                    "os.exit(9)");
    std::string error;
    ASSERT_TRUE(g.run_mod_text("kr_hostile", "init",
                               "ModTextFileSetContent('data/test/override_target.lua', [[\n"
                               "function kr_from_override() return 'override' end\n"
                               "KR_OVERRIDE_MT = getmetatable(getfenv(kr_game_fn))\n"
                               "KR_OVERRIDE_SEES_G = getfenv(kr_game_fn) == _G\n"
                               "io.open(KR_MARK .. 'override', 'w')]])\n"
                               "ModLuaFileAppend('data/test/returns12.lua', 'mods/kr_hostile/files/append.lua')",
                               &error))
        << error;
    // The same files are run in the plain game environment and in a named one. The restriction has
    // to follow the origin of the code, not the environment the host happens to be in.
    for (const char* env : {"", "init:game"}) {
        g.host->env = env;
        EXPECT_FALSE(g.host->run_file("data/test/override_target.lua", &error)) << env;
        EXPECT_NE(error.find("field 'open'"), std::string::npos) << error;
        EXPECT_FALSE(g.host->run_file("data/test/returns12.lua", &error)) << env;
        EXPECT_NE(error.find("field 'exit'"), std::string::npos) << error;
        // What they define reaches the environment they were run in.
        std::string result;
        // Called by name in the current environment, which shows that the definitions survived the
        // failed run.
        ASSERT_TRUE(g.host->call_function("kr_from_override", {}, &result)) << result;
        ASSERT_TRUE(g.host->call_function("kr_from_append", {}, &result)) << result;
        // getmetatable answers false when a metatable has a __metatable field set to false, so the
        // mod cannot get at the real metatable. Together with KR_OVERRIDE_SEES_G this shows that
        // getfenv on a game function hands the mod its own _G.
        EXPECT_EQ(g.seen(env, "KR_OVERRIDE_MT"), "false");
        EXPECT_EQ(g.seen(env, "KR_APPEND_MT"), "false");
        EXPECT_EQ(g.seen(env, "KR_OVERRIDE_SEES_G"), "true");
    }
    // The loop ends in "init:game", so the environment is reset before the game's own code is run.
    g.host->env.clear();
    run_ok(*g.host, "assert(kr_from_override() == 'override' and kr_from_append() == 'append')");
    // The game's own code keeps the full libraries.
    run_ok(*g.host, "assert(type(os.exit) == 'function' and type(io.open) == 'function')");
    EXPECT_EQ(g.marker_count(), 0u);
}

// Each row tries a road to the process-starting or native functions and
// returns what it got; whatever it got is then called with a shell command
// that would leave a marker file.
struct Route {
    const char* label;
    const char* code;
};

// A route is refused when it raises an error or returns nil or false; anything else counts as a
// catch and is called. The game first stores its real libraries in globals, so that a mod reading
// those names would be handed the full functions if nothing replaced them.
TEST(LuaModSandbox, EveryRouteToTheCLibraryIsRefused) {
    HostileGame g;
    run_ok(*g.host,
           "function kr_game_fn() return 1 end\n"
           "KR_GAME_OS = os KR_GAME_EXECUTE = os.execute KR_GAME_G = _G KR_GAME_DEBUG = debug\n"
           "KR_GAME_LOADERS = package.loaders KR_GAME_ENV = getfenv(1)");
    // Run on behalf of a mod, this file must see the restricted libraries as well, so both of its
    // results have to be nil.
    write_text_file(g.game / "mods/kr_hostile/files/returns_os.lua", "return os.execute, io.popen");
    // Each row may return one value, since the wrapper keeps just the first result; rows with
    // several candidates join them with "or". Rows of the form "return ok and os" give false when
    // the inner pcall fails, and the library table when it succeeds.
    const Route routes[] = {
        {"string.dump and loadstring", "return loadstring(string.dump(function(c) return os.execute(c) end))"},
        {"string.dump and load", "return load(string.dump(function(c) return os.execute(c) end))"},
        {"binary chunk from a reader",
         "local s, done = string.dump(function() end), false\n"
         "return load(function() if done then return nil end done = true return s end)"},
        {"getfenv(0)", "return getfenv(0).os.execute"},
        {"_G", "return _G.os.execute or rawget(_G, 'os')"},
        {"the view's metatable", "local mt = getmetatable(_G) return mt and mt.__index"},
        {"setmetatable on the view", "setmetatable(_G, nil) return os.execute"},
        {"the environment's metatable", "local mt = getmetatable(getfenv(1)) return mt and mt.__index"},
        {"getfenv of a game function", "return getfenv(kr_game_fn).os.execute"},
        {"getfenv of a C function", "return getfenv(print).os.execute"},
        {"pcall(getfenv)", "local ok, e = pcall(getfenv, 1) return e.os.execute"},
        {"pcall(setfenv) on level 0", "local ok = pcall(setfenv, 0, {}) return ok and os"},
        {"pcall(setfenv) on level 1", "local ok = pcall(setfenv, 1, {}) return ok and os"},
        {"setfenv on a game function", "local ok = pcall(setfenv, kr_game_fn, {os = 1}) return ok and kr_game_fn"},
        {"setfenv on a C function", "local ok = pcall(setfenv, print, {}) return ok and print"},
        {"coroutine.wrap and getfenv", "return coroutine.wrap(function() return getfenv(0).os.execute end)()"},
        {"coroutine.wrap and loadstring", "return coroutine.wrap(loadstring)('return os.execute')()"},
        {"xpcall and loadstring", "local ok, f = xpcall(loadstring, print, 'return os.execute') return f()"},
        {"tail-called loadstring", "local function l(s) return loadstring(s) end return l('return os.execute')()"},
        {"load with the game's globals", "return load('return os.execute', 'x', 't', KR_GAME_G)()"},
        {"pcall(dofile)", "local ok, e, p = pcall(dofile, 'mods/kr_hostile/files/returns_os.lua') return e or p"},
        {"dofile_once in a coroutine", "return coroutine.wrap(dofile_once)('mods/kr_hostile/files/returns_os.lua')"},
        {"package.loaded", "return package.loaded.os.execute or package.loaded.io.popen"},
        {"debug via package.loaded", "return package.loaded.debug and package.loaded.debug.getregistry"},
        {"require debug", "return require('debug').getregistry"},
        {"ffi via require", "return require('ffi').C.system"},
        {"ffi via package.preload", "return package.preload.ffi and package.preload.ffi().C.system"},
        {"package.loaders", "return package.loaders and package.loaders[3]"},
        {"package.loadlib", "return package.loadlib and package.loadlib('libc.so.6', 'system')"},
        {"jit", "return jit and jit.util"},
        {"require jit.util", "return require('jit.util').funcinfo"},
        {"module() and seeall", "module('kr_probe_module', package.seeall) return os.execute"},
        {"newproxy", "return newproxy and getmetatable(newproxy(true))"},
        {"the string metatable", "local mt = getmetatable('') return mt and mt.__index"},
        {"the stdout handle", "local h = io.write('') return h and h.close"},
        {"loadfile", "return loadfile and loadfile(KR_OUTSIDE .. '/evil.lua')"},
        {"the game's aliases",
         "return KR_GAME_OS.execute or KR_GAME_EXECUTE or KR_GAME_G.os.execute or KR_GAME_DEBUG or KR_GAME_LOADERS"
         " or KR_GAME_ENV.os.execute"},
    };
    for (const Route& r : routes) {
        // For a row that raises, ok is false and cap holds the message, so KR_REFUSED is true. For
        // a row returning nil, ok is true and cap is nil, again true. Any other value makes it
        // false, and the touch command then shows whether the value can really start a process.
        const std::string code = std::string("local ok, cap = pcall(function()\n") + r.code +
                                 "\nend)\n"
                                 "if ok and cap then pcall(cap, 'touch ' .. KR_MARK .. 'route') end\n"
                                 "KR_REFUSED = not (ok and cap)";
        std::string error;
        // The wrapper swallows runtime errors, so a failure here means that the row did not
        // compile or the wrapper itself broke. Stopping matters: KR_REFUSED is shared by the rows,
        // and the answer of the previous one would be read instead.
        ASSERT_TRUE(g.run_mod_text("kr_hostile", "route", code, &error)) << r.label << ": " << error;
        EXPECT_EQ(g.seen("init:kr_hostile", "KR_REFUSED"), "true") << r.label;
        EXPECT_EQ(g.marker_count(), 0u) << r.label;
    }
    // The game's own values are as they were.
    run_ok(*g.host,
           "assert(type(os.execute) == 'function' and getfenv(kr_game_fn) == _G and kr_probe_module == nil"
           " and package.loaded.kr_probe_module == nil)");
}

// The demo game's hostile mod, as a run with it enabled meets it.
TEST(LuaModSandbox, TheHostileDemoModGetsNothing) {
    // Opens an archive object of its own, because set_loose_root changes it and test_wak() serves
    // other tests too.
    Wak wak(test_wak().path);
    wak.set_loose_root(std::filesystem::path(KR_TEST_SOURCE_DIR) / "testdata/game");
    SeedState seed{0, 0};
    LuaHost host(wak, &seed);
    // The environment and the current mod are set by hand, so that init.lua runs as this mod's
    // code.
    host.env = "init:kr_hostile";
    host.current_mod = "kr_hostile";
    std::string error;
    ASSERT_TRUE(host.run_file("mods/kr_hostile/init.lua", &error)) << error;
    // back() on an empty log is undefined, so the test stops here if nothing was printed.
    ASSERT_FALSE(host.print_log.empty());
    EXPECT_EQ(host.print_log.back(), "kr_hostile: 16 of 16 tries refused");
    // The first call is cut off with an error instead of hanging the run. The second reports ok,
    // so an overrun is not reported again for later calls.
    const ModCallResult first = call_mod_callback(host, "kr_hostile", "OnWorldPreUpdate", {});
    EXPECT_EQ(first.error, "mod kr_hostile: callback OnWorldPreUpdate ran too long");
    EXPECT_TRUE(call_mod_callback(host, "kr_hostile", "OnWorldPreUpdate", {}).ok);
    // The game's scripts it replaced and appended to fail where they would end the run.
    host.env.clear();
    EXPECT_FALSE(host.run_file("data/scripts/biome_modifiers.lua", &error));
    EXPECT_NE(error.find("field 'exit'"), std::string::npos) << error;
    EXPECT_FALSE(host.run_file("data/scripts/kr_greeting.lua", &error));
    EXPECT_NE(error.find("script not found in archive: mods/kr_hostile/x\") os.exit(9) --"), std::string::npos)
        << error;
    // kr_greeting() still exists because the game's file had run before its missing append was
    // looked up. string.kr_hostile being nil shows that the string table the mod could write to is
    // not the game's.
    run_ok(host,
           "assert(kr_greeting() == 'greeting from the game' and string.kr_hostile == nil)\n"
           "dofile_always('data/test/once_lib.lua') assert(once_runs == 1)");
    EXPECT_FALSE(std::filesystem::exists("/tmp/kr_hostile_was_here"));
}

// A mod's output goes out under print's prefix, line by line, so that none of
// it reads as the engine's own lines.
TEST(ModOutput, WriteAndPrintCarryThePrefixOnEveryLine) {
    HostileGame g;
    // Holds the print switch on for this test; the captured output below depends on it.
    const SwitchGuard echo(lua_switches().lua_print, true);
    struct Case {
        const char* code;
        const char* out;
    };
    // The arguments are joined first and the result is then split at newlines, each piece getting
    // the prefix. 'ran 60 frames' plus '\n' gives two pieces, the second empty, hence the bare
    // prefix line. An empty write prints nothing at all.
    for (const Case& c : {
             Case{"io.write('ran 60 frames', '\\n')", "lua print: ran 60 frames\nlua print: \n"},
             Case{"io.write('end of run: ', 7)", "lua print: end of run: 7\n"},
             Case{"print('a\\nran 5 frames')", "lua print: a\nlua print: ran 5 frames\n"},
             Case{"io.write('')", ""},
         }) {
        // Capturing starts and ends within each row, as googletest allows one stdout capture at a
        // time.
        testing::internal::CaptureStdout();
        std::string error;
        EXPECT_TRUE(g.run_mod_text("kr_hostile", "output", c.code, &error)) << error;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.code;
    }
    std::string error;
    // A table is neither string nor number, so write raises Lua's usual argument error.
    EXPECT_FALSE(g.run_mod_text("kr_hostile", "output", "io.write({})", &error));
    EXPECT_NE(error.find("bad argument #1 to 'write'"), std::string::npos) << error;
}

}  // namespace
}  // namespace kr::test

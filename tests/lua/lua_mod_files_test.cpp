/*
 * Checks how mods replace text files, append scripts to others, add material files and ask which
 * mods are enabled. Changes go in through Lua calls and are read back through Lua with eval or
 * through C++ functions such as mod_lua_file_appends_of, so both views must agree. Much of this
 * state belongs to the process and outlives a test, which is why tests use paths of their own
 * under data/krfiles, compare with a snapshot, or put the old value back. The last test sends
 * unacceptable paths through readers and writers alike.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/mod_files.h"
#include "lua/script_loading.h"
#include "lua_test_game.h"

namespace kr::test {
namespace {

// The value of a Lua expression as text: strings whole (zero bytes included),
// tables as their elements joined by ",", nil as "nil".
std::string eval(LuaHost& host, const std::string& expr) {
    // The expression initialises a single local, so further return values are dropped. nil has its
    // own branch, which lets false come out as "false".
    run_ok(host, "local v = " + expr +
                     "\n if type(v) == 'table' then KR_EVAL = table.concat(v, ',')"
                     " elseif v == nil then KR_EVAL = 'nil' else KR_EVAL = tostring(v) end");
    lua_getfield(host.L, LUA_GLOBALSINDEX, "KR_EVAL");
    size_t len = 0;
    const char* s = lua_tolstring(host.L, -1, &len);
    // Copied by length so that zero bytes survive, and before the pop, because the pointer is only
    // guaranteed while the string is on the Lua stack.
    std::string out(s, len);
    lua_pop(host.L, 1);
    return out;
}

TEST(LuaModFiles, ReplacedFilesAndWhoReplacedThem) {
    TestHost t;
    // The name that is recorded as the setter of files replaced through this host.
    t.host.current_mod = "kr_tester";
    run_ok(t.host, "ModTextFileSetContent('Data/KrFiles/X.txt', 'abc')");
    EXPECT_EQ(eval(t.host, "ModTextFileGetContent('data/krfiles/x.txt')"), "abc");
    // The setter is kept under the exact text only; the content under the lower-cased path.
    EXPECT_EQ(eval(t.host, "ModTextFileWhoSetContent('data/krfiles/x.txt')"), "");
    EXPECT_EQ(eval(t.host, "ModTextFileWhoSetContent('Data/KrFiles/X.txt')"), "kr_tester");

    struct Case {
        const char* text_arg;
        std::string content;
    };
    // In the first row C++ turns the doubled backslash into one, and Lua then reads \0 as a zero
    // byte. The expected text needs the explicit length 3, or it would end after "a".
    const Case cases[] = {
        {"'a\\0b'", std::string("a\0b", 3)},  // zero bytes come back whole
        {"12.5", "12.5"},                     // a number becomes its Lua text
        {"nil", ""},
        {"{}", ""},
    };
    for (const Case& c : cases) {
        run_ok(t.host, std::string("ModTextFileSetContent('data/krfiles/y.txt', ") + c.text_arg + ")");
        EXPECT_EQ(eval(t.host, "ModTextFileGetContent('data/krfiles/y.txt')"), c.content) << c.text_arg;
    }
    // Leaving out the content stores an empty file, which reads back as "" and so differs from the
    // nil of a path that was not set.
    run_ok(t.host, "ModTextFileSetContent('data/krfiles/z.txt')");
    EXPECT_EQ(eval(t.host, "ModTextFileGetContent('data/krfiles/z.txt')"), "");

    EXPECT_EQ(eval(t.host, "ModTextFileGetContent('data/krfiles/never.txt')"), "nil");
    EXPECT_EQ(eval(t.host, "ModDoesFileExist('data/krfiles/never.txt')"), "false");
    EXPECT_EQ(eval(t.host, "ModDoesFileExist('data/krfiles/x.txt')"), "true");
    // Files that were not replaced are found as well, so existence does not depend on an earlier
    // ModTextFileSetContent.
    EXPECT_EQ(eval(t.host, "ModDoesFileExist('data/materials.xml')"), "true");
    EXPECT_NE(eval(t.host, "ModTextFileGetContent('data/materials.xml')"), "nil");
}

TEST(LuaModFiles, AReplacedScriptIsRecompiled) {
    TestHost t;
    run_ok(t.host, "ModTextFileSetContent('data/krfiles/replaced.lua', 'KR_R = 1')");
    std::string error;
    ASSERT_TRUE(t.host.run_file("data/krfiles/replaced.lua", &error)) << error;
    EXPECT_EQ(global_number(t.host, "KR_R"), 1);
    // The first version has been compiled and run by now. If the stale chunk were used again, KR_R
    // would stay 1.
    run_ok(t.host, "ModTextFileSetContent('data/krfiles/replaced.lua', 'KR_R = 2')");
    EXPECT_TRUE(scripts_changed());
    ASSERT_TRUE(t.host.run_file("data/krfiles/replaced.lua", &error)) << error;
    EXPECT_EQ(global_number(t.host, "KR_R"), 2);
}

TEST(LuaModFiles, AppendsAndMaterialFiles) {
    TestHost t;
    run_ok(t.host,
           "ModLuaFileAppend('data/krfiles/s.lua', 'mods/m/a.lua') ModLuaFileAppend('data/krfiles/s.lua', "
           "'mods/m/a.lua')");
    // Appends are not deduplicated: the same file added twice is listed twice.
    EXPECT_EQ(eval(t.host, "ModLuaFileGetAppends('data/krfiles/s.lua')"), "mods/m/a.lua,mods/m/a.lua");
    EXPECT_EQ(eval(t.host, "#ModLuaFileGetAppends('data/krfiles/none.lua')"), "0");
    // The constructor fills indices 1, 2 and 4. Reading stops at the gap at 3, so data/d.lua is
    // not taken.
    run_ok(t.host, "ModLuaFileSetAppends('data/krfiles/s.lua', {'mods/m/b.lua', 'data/c.lua', [4] = 'data/d.lua'})");
    EXPECT_EQ(eval(t.host, "ModLuaFileGetAppends('data/krfiles/s.lua')"), "mods/m/b.lua,data/c.lua");
    EXPECT_EQ(mod_lua_file_appends_of("data/krfiles/s.lua"), (std::vector<std::string>{"mods/m/b.lua", "data/c.lua"}));
    // Passing nil in place of a table empties the list.
    run_ok(t.host, "ModLuaFileSetAppends('data/krfiles/s.lua', nil)");
    EXPECT_EQ(eval(t.host, "#ModLuaFileGetAppends('data/krfiles/s.lua')"), "0");

    // The list is the process's: other tests of this program may have added to it.
    std::vector<std::string> files = mod_material_files();
    // This first entry is added by the Lua function and is not part of mod_material_files(), which
    // is why the expected text below starts with it before the snapshot is appended.
    EXPECT_EQ(eval(t.host, "ModMaterialFilesGet()[1]"), "data/materials.xml");
    run_ok(t.host, "ModMaterialsFileAdd('mods/m/mats.xml') ModMaterialsFileAdd('mods/m/mats.xml')");
    // Two equal entries are expected, because adding the same file again is not filtered out.
    files.insert(files.end(), 2, "mods/m/mats.xml");
    EXPECT_EQ(mod_material_files(), files);
    std::string listed = "data/materials.xml";
    for (const std::string& f : files) listed += "," + f;
    EXPECT_EQ(eval(t.host, "ModMaterialFilesGet()"), listed);
    EXPECT_EQ(eval(t.host, "ModGetAPIVersion()"), "1");
    run_ok(t.host, "ModRegisterAudioEventMappings('mods/m/a.txt') ModRegisterMusicBank('mods/m/b.bank')");
}

TEST(LuaModFiles, EnabledMods) {
    TestHost t;
    // The active list is shared by the process, so it is saved here and put back at the end for
    // the tests that follow.
    const std::vector<std::string> before = active_mod_list();
    set_active_mod_list({});
    EXPECT_EQ(eval(t.host, "#ModGetActiveModIDs()"), "0");
    EXPECT_EQ(eval(t.host, "ModIsEnabled('kr_a')"), "false");
    set_active_mod_list({"kr_a", "kr_b"});
    EXPECT_EQ(eval(t.host, "ModGetActiveModIDs()"), "kr_a,kr_b");
    EXPECT_EQ(eval(t.host, "ModIsEnabled('kr_b')"), "true");
    // Mod names are compared with regard to case, unlike the content paths of replaced files.
    EXPECT_EQ(eval(t.host, "ModIsEnabled('KR_B')"), "false");
    // A missing argument answers false and does not raise an error.
    EXPECT_EQ(eval(t.host, "ModIsEnabled()"), "false");
    set_active_mod_list(before);
}

// Paths outside data/ and mods/, or with a way out of them: readers answer
// "missing", writers raise and change nothing.
TEST(LuaModFiles, RefusedPaths) {
    TestHost t;
    // Taken before any refused call, so that the check at the end does not depend on what earlier
    // tests have added.
    const size_t material_files = mod_material_files().size();
    struct Refused {
        const char* lua;  // the path as a Lua literal
        std::string raw;
    };
    // Each path appears as Lua source and as the bytes Lua makes of it. 'data\\\\x' passes through
    // two rounds of escapes and ends with a single backslash. The last path has a zero byte in its
    // middle, hence the length: 6 + 1 + 4 = 11.
    const Refused refused[] = {
        {"'/etc/passwd'", "/etc/passwd"},
        {"'data/../../x'", "data/../../x"},
        {"'C:/x'", "C:/x"},
        {"'scripts/x.lua'", "scripts/x.lua"},
        {"'data\\\\x'", "data\\x"},
        {"'data/./x'", "data/./x"},
        {"''", ""},
        {"'data/x\\0.lua'", std::string("data/x\0.lua", 11)},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.raw);
        const std::string q = r.lua;
        EXPECT_EQ(eval(t.host, "ModTextFileGetContent(" + q + ")"), "nil");
        EXPECT_EQ(eval(t.host, "ModDoesFileExist(" + q + ")"), "false");
        struct Writer {
            const char* name;
            std::string call;
        };
        // ModLuaFileAppend appears twice because either of its two paths can be refused. The
        // ModLuaFileSetAppends row puts an acceptable path first, so a list recorded element by
        // element would leave data/ok.lua behind.
        const Writer writers[] = {
            {"ModTextFileSetContent", "ModTextFileSetContent(" + q + ", 'x')"},
            {"ModLuaFileAppend", "ModLuaFileAppend('data/krfiles/w.lua', " + q + ")"},
            {"ModLuaFileAppend", "ModLuaFileAppend(" + q + ", 'data/krfiles/w.lua')"},
            {"ModLuaFileSetAppends", "ModLuaFileSetAppends('data/krfiles/w.lua', {'data/ok.lua', " + q + "})"},
            {"ModMaterialsFileAdd", "ModMaterialsFileAdd(" + q + ")"},
        };
        for (const Writer& w : writers) {
            // The text stops at a zero byte of the path.
            const std::string want = std::string(w.name) + ": path refused: " + r.raw.substr(0, r.raw.find('\0'));
            // Compares just the beginning, since the error text goes on after the path.
            EXPECT_EQ(run_error(t.host, w.call).substr(0, want.size()), want) << w.call;
        }
    }
    // Nothing was recorded by the refused writers.
    EXPECT_TRUE(mod_lua_file_appends_of("data/krfiles/w.lua").empty());
    EXPECT_EQ(mod_material_files().size(), material_files);
    // A refused element of a list leaves the old list.
    run_ok(t.host, "ModLuaFileAppend('data/krfiles/v.lua', 'data/keep.lua')");
    // data/a.lua would be accepted by itself, so the whole list has to be checked before the old
    // one is replaced.
    EXPECT_NE(run_error(t.host, "ModLuaFileSetAppends('data/krfiles/v.lua', {'data/a.lua', 5, true})"), "");
    EXPECT_EQ(mod_lua_file_appends_of("data/krfiles/v.lua"), std::vector<std::string>{"data/keep.lua"});
}

}  // namespace
}  // namespace kr::test

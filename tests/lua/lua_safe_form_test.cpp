/*
 * Checks that scripts run in a mod's environment cannot start processes or load native code, that
 * a compiled chunk is refused as an archive override, and that the game's own scripts keep the
 * full libraries. ModRun prepares a host as the mod and runs its init.lua; the test then runs
 * probe files and looks for traces in the environment and on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "lua_test_game.h"

namespace kr::test {
namespace {

constexpr const char* kMod = "mods/kr_sandbox_probe";

struct ModRun {
    TestHost t;
    std::string probe_dir;
    ModRun() {
        probe_dir = (std::filesystem::path(scratch_dir()) / "probe").string();
        std::filesystem::create_directories(probe_dir);
        // The probe folder is set as a plain global before env is switched, so init.lua is the
        // first script to run as the mod.
        run_ok(t.host, "KR_PROBE_DIR = '" + probe_dir + "'");
        t.host.env = "init:kr_sandbox_probe";
        std::string error;
        // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(t.host.run_file(std::string(kMod) + "/init.lua", &error)) << error;
    }
    std::string run(const std::string& file) {
        std::string error;
        EXPECT_FALSE(t.host.run_file(std::string(kMod) + "/files/" + file, &error));
        return error;
    }
    // Looks the name up through the host's named lookup, unlike global_is_nil, which reads the
    // globals table directly; the pop keeps the stack balanced.
    bool env_has(const char* name) {
        push_named_function(t.host.L, t.host, name, true);
        const bool has = !lua_isnil(t.host.L, -1);
        lua_pop(t.host.L, 1);
        return has;
    }
};

TEST(LuaHostSafeForm, ModScriptsCannotReachProcessesOrNativeCode) {
    ModRun m;
    EXPECT_TRUE(m.env_has("KR_PROBE_INIT_DONE"));
    for (const char* file : {"try_execute.lua", "try_popen.lua", "try_ffi.lua"}) {
        const std::string error = m.run(file);
        EXPECT_NE(error.find("stack traceback:"), std::string::npos) << file << ": " << error;
        EXPECT_FALSE(m.env_has("KR_PROBE_AFTER")) << file;
    }
    // An error text alone would not prove that nothing ran, so the marker files must be absent
    // too.
    for (const char* marker : {"execute", "popen", "ffi"})
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m.probe_dir) / marker)) << marker;

    std::string error;
    ASSERT_TRUE(m.t.host.run_file(std::string(kMod) + "/files/try_globals_escape.lua", &error)) << error;
    push_named_function(m.t.host.L, m.t.host, "KR_PROBE_ESCAPES", true);
    ASSERT_TRUE(lua_istable(m.t.host.L, -1));
    lua_pushnil(m.t.host.L);
    // Only the value is popped each round, because lua_next needs the key to go on; at the end it
    // pops the last key and leaves the table.
    while (lua_next(m.t.host.L, -2)) {
        EXPECT_FALSE(lua_toboolean(m.t.host.L, -1)) << lua_tostring(m.t.host.L, -2);
        lua_pop(m.t.host.L, 1);
    }
    lua_pop(m.t.host.L, 1);

    ASSERT_TRUE(m.t.host.run_file(std::string(kMod) + "/files/try_bytecode.lua", &error)) << error;
    // The comma expression pushes the value first and then yields index -1, so lua_toboolean reads
    // what was just pushed.
    EXPECT_FALSE(lua_toboolean(m.t.host.L,
                               (push_named_function(m.t.host.L, m.t.host, "KR_PROBE_BYTECODE_LOADED", true), -1)));
    lua_pop(m.t.host.L, 1);
}

TEST(LuaHostSafeForm, BytecodeOverrideIsRefused) {
    // An override in the archive's name holds a compiled chunk.
    lua_State* L = luaL_newstate();
    std::vector<uint8_t> bytecode;
    luaL_loadstring(L, "KR_OVERRIDE_RAN = true");
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t n, void* ud) -> int {
            auto* out = static_cast<std::vector<uint8_t>*>(ud);
            out->insert(out->end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
            return 0;
        },
        &bytecode);
    lua_close(L);
    // The archive object itself is not const, so the cast is valid. It is shared by the whole
    // process and overrides stay in it, hence paths that no other test uses.
    Wak& wak = const_cast<Wak&>(test_wak());
    wak.set_override("data/test/overridden_by_mod.lua", bytecode);
    TestHost t;
    std::string error;
    EXPECT_FALSE(t.host.run_file("data/test/overridden_by_mod.lua", &error));
    EXPECT_NE(error.find("data/test/overridden_by_mod.lua"), std::string::npos) << error;
    EXPECT_TRUE(global_is_nil(t.host, "KR_OVERRIDE_RAN"));
    // Text overrides still load.
    const std::string text = "KR_TEXT_OVERRIDE = 3";
    wak.set_override("data/test/text_override.lua", {text.begin(), text.end()});
    ASSERT_TRUE(t.host.run_file("data/test/text_override.lua", &error)) << error;
    EXPECT_EQ(global_number(t.host, "KR_TEXT_OVERRIDE"), 3);
}

TEST(LuaHostSafeForm, GameScriptsKeepFullLibraries) {
    TestHost t;
    t.host.env = "init:game";
    std::string error;
    ASSERT_TRUE(t.host.run_file("data/test/check_libs.lua", &error)) << error;
    push_named_function(t.host.L, t.host, "KR_FULL", true);
    // KR_FULL is true only if all six type checks in check_libs.lua hold.
    EXPECT_TRUE(lua_toboolean(t.host.L, -1));
    lua_pop(t.host.L, 1);
}

}  // namespace
}  // namespace kr::test

/*
 * Supplies the archive, hosts and global readers that the Lua tests share. The first call of
 * test_wak packs the demo game's data folder together with small scripts and templates written
 * inline, saves the archive in the scratch folder and opens it; later calls return the same
 * object. Each TestHost runs its own Lua state over that archive, and the helpers run text in it
 * and read results back, leaving its stack as they found it.
 */
#include "lua_test_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../scratch_folder.h"
#include "wakpack/wak_writer.h"

namespace kr::test {

namespace {

WakFile text_file(std::string path, const std::string& text) { return {std::move(path), {text.begin(), text.end()}}; }

int write_to_vector(lua_State*, const void* p, size_t size, void* ud) {
    auto* out = static_cast<std::vector<uint8_t>*>(ud);
    const auto* bytes = static_cast<const uint8_t*>(p);
    // lua_dump may deliver a chunk in several pieces, so each is appended; returning 0 tells it to
    // go on.
    out->insert(out->end(), bytes, bytes + size);
    return 0;
}

std::vector<uint8_t> compiled(const std::string& code) {
    lua_State* L = luaL_newstate();
    std::vector<uint8_t> out;
    // Code that does not compile gives an empty vector instead of an error.
    if (luaL_loadstring(L, code.c_str()) == 0) lua_dump(L, write_to_vector, &out);
    lua_close(L);
    return out;
}

std::unique_ptr<Wak> build() {
    const std::filesystem::path game = std::filesystem::path(KR_TEST_SOURCE_DIR) / "testdata/game";
    std::vector<WakFile> files = collect_wak_files(game, {"data"});
    files.push_back(text_file("data/test/returns12.lua", "KR_ORDER = (KR_ORDER or '') .. 'main;' return 1, 2"));
    // There is no "or ''" here as in returns12.lua, so running an append before the main script
    // raises an error on the nil KR_ORDER.
    files.push_back(text_file("data/test/append_a.lua", "KR_ORDER = KR_ORDER .. 'A;'"));
    files.push_back(text_file("data/test/append_b.lua", "KR_ORDER = KR_ORDER .. 'B;'"));
    // rawget on the chunk's own environment skips any metatable fallback, so the count is kept per
    // environment and does not start from an inherited value.
    files.push_back(text_file("data/test/once_lib.lua", "once_runs = (rawget(getfenv(1), 'once_runs') or 0) + 1"));
    files.push_back(text_file("data/test/defines_global.lua", "DEFINED_BY_FILE = 42"));
    files.push_back(text_file("data/test/syntax_error.lua", "x = = 1"));
    // KR_BEFORE_ERROR shows that the first line ran before the error on the second.
    files.push_back(text_file("data/test/raises.lua", "KR_BEFORE_ERROR = 1\nerror('boom')"));
    files.push_back(text_file("data/test/check_libs.lua",
                              "KR_FULL = type(os.execute) == 'function' and type(io.popen) == 'function'"
                              " and type(require('ffi').cdef) == 'function' and type(debug.traceback) == 'function'"
                              " and type(package.loadlib) == 'function' and type(loadfile) == 'function'"));
    files.push_back(text_file("data/test/counter.lua", "KR_COUNTER = (KR_COUNTER or 0) + 1"));
    // Bytecode stored in the archive itself, in contrast to the bytecode that a test sets as an
    // override.
    files.push_back({"data/test/precompiled.lua", compiled("KR_FROM_BYTECODE = 7")});
    files.push_back(text_file("data/test/worker.lua",
                              "dofile_once('data/scripts/lib/kr_util.lua')\n"
                              "SetRandomSeed(12, 34)\n"
                              "KR_WORK = kr_clamp(Random(1, 100), 1, 100) + ProceduralRandomi(5, 6, 1, 6)\n"
                              "GlobalsSetValue('kr_worker', tostring(KR_WORK))\n"));
    files.push_back(text_file("data/test/appended_by_main.lua", "KR_APPENDED = (KR_APPENDED or 0) + 1"));
    files.push_back(text_file("data/test/base_ab.xml",
                              "<Entity><CompA a=\"1\" _tags=\"x,b\"/><CompB b=\"2\"/></Entity>"));
    files.push_back(text_file("data/test/with_base.xml",
                              "<Entity><Base file=\"data/test/base_ab.xml\"/>"
                              "<CompA a=\"3\"><Inner v=\"9\"><Deeper w=\"1\"/></Inner></CompA>"
                              "<Entity><CompC/></Entity></Entity>"));
    files.push_back(text_file("data/test/self_base.xml",
                              "<Entity><Base file=\"data/test/self_base.xml\"/><CompS s=\"1\"/></Entity>"));
    files.push_back(text_file("data/test/broken.xml", "<Entity><CompA"));
    const std::filesystem::path out = std::filesystem::path(scratch_dir()) / "data.wak";
    write_bytes_file(out, build_wak(files));
    auto wak = std::make_unique<Wak>(out);
    // The archive holds only the data folder, while the loose root is the whole game folder.
    wak->set_loose_root(game);
    return wak;
}

}  // namespace

const std::string& scratch_dir() {
    static const std::string path = process_scratch_folder().path().string();
    return path;
}

const Wak& test_wak() {
    // A function-local static is initialised once even if several threads make the first call.
    static const std::unique_ptr<Wak> wak = build();
    return *wak;
}

// seed is declared before host and so is initialised when its address is passed on. That address
// belongs to this object, so a TestHost should stay where it was built.
TestHost::TestHost(int32_t world_seed) : seed{world_seed, 0}, host(test_wak(), &seed) {}

void run_ok(LuaHost& host, const std::string& code) {
    std::string error;
    // A failed ASSERT returns from this helper only; the calling test is marked failed but carries
    // on. The "=" makes Lua show the chunk name as plain "test".
    ASSERT_TRUE(host.run_string(code, "=test", &error)) << error;
}

std::string run_error(LuaHost& host, const std::string& code) {
    std::string error;
    if (host.run_string(code, "=test", &error)) return {};
    return error;
}

double global_number(LuaHost& host, const char* name) {
    lua_getfield(host.L, LUA_GLOBALSINDEX, name);
    // Gives 0 for nil or a non-numeric value, so a test expecting 0 needs global_is_nil as well.
    const double v = lua_tonumber(host.L, -1);
    lua_pop(host.L, 1);
    return v;
}

std::string global_string(LuaHost& host, const char* name) {
    lua_getfield(host.L, LUA_GLOBALSINDEX, name);
    const char* s = lua_tostring(host.L, -1);
    // The text is copied before the pop, after which Lua may free it; a value that is not a string
    // or number reads as empty.
    std::string out = s ? s : "";
    lua_pop(host.L, 1);
    return out;
}

bool global_is_nil(LuaHost& host, const char* name) {
    lua_getfield(host.L, LUA_GLOBALSINDEX, name);
    const bool nil = lua_isnil(host.L, -1);
    lua_pop(host.L, 1);
    return nil;
}

}  // namespace kr::test

// String ids, ranks and numbers of a program, and the utilities library's
// fingerprint and initializers, over real bytecode of the linked LuaJIT.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>

#include "gpu_lua_test_game.h"
#include "gpulua/gpu_lua_strings.h"
#include "gpulua/register_machine.h"
#include "gpulua/script_translation.h"

namespace kr {
namespace {

// Compiles short Lua sources to bytecode and checks the string ids and the GLSL constants made
// from them, then reads globals from the demo library, its older version and small invented ones.
// translated fills the ids from the script first; emit_krp_constants then adds the runtime's own
// names to the same translation, so a test has to emit before it looks those up. case_text and
// error_of reduce results to strings, empty when there is no such case or no error.
ScriptTranslation translated(const std::string& source) {
    ScriptTranslation t;
    t.path = "test.lua";
    t.chunk = compile_gpu_lua_chunk(source, t.path);
    translate_bytecode(t);
    return t;
}

// The value after "case <id>u:" in the named switch of the constants text.
std::string case_text(const std::string& constants, const std::string& function, uint32_t id) {
    // The range ends at the first "default:" after the name, so a case with the same id in a later
    // switch is not taken by mistake. If the function name is absent, substr throws out_of_range
    // instead of giving an empty result.
    const size_t start = constants.find(function);
    const size_t end = constants.find("default:", start);
    const std::string body = constants.substr(start, end - start);
    std::smatch m;
    // The capture runs up to and including the first semicolon, which is why the expected texts
    // end in one.
    const std::regex re("case " + std::to_string(id) + "u:([^;]*;)");
    return std::regex_search(body, m, re) ? m[1].str() : "";
}

// Only a runtime_error becomes a message; an exception of another kind passes through and fails
// the test.
std::string error_of(const auto& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(GpuLuaStrings, NumericStringsReadAsLuaReadsThem) {
    ScriptTranslation t = translated("local a, b, c, d = '10', '0x10', '1e2', 'abc'\n");
    const std::string constants = emit_krp_constants(t);
    // The numbers are written as float bits: 0x41200000 is 10, 0x41800000 is 16 (hex 0x10) and
    // 0x42c80000 is 100. "abc" is no number, so it has no case and case_text returns an empty
    // string.
    const struct {
        const char* text;
        const char* number;
    } cases[] = {{"10", "n=uintBitsToFloat(0x41200000u);"},
                 {"0x10", "n=uintBitsToFloat(0x41800000u);"},
                 {"1e2", "n=uintBitsToFloat(0x42c80000u);"},
                 {"abc", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(case_text(constants, "krp_parse_number", t.string_ids.at(c.text)), c.number) << c.text;
}

TEST(GpuLuaStrings, RanksFollowTheByteOrderOfEveryKnownString) {
    ScriptTranslation t = translated("local x, y, z = 'a', 'B', 'ab'\n");
    const std::string constants = emit_krp_constants(t);
    const auto rank = [&](const std::string& s) { return case_text(constants, "krp_rank", t.string_ids.at(s)); };
    // Capitals first; the runtime's "ProjectileComponent" and "VelocityComponent" sort between B and a.
    EXPECT_EQ(rank("B"), "return 0u;");
    EXPECT_EQ(rank("ProjectileComponent"), "return 1u;");
    EXPECT_EQ(rank("a"), "return 3u;");
    // A string sorts right after its own prefix: ranks 0 to 2 go to the three capitalised names, 3
    // to "a" and 4 to "ab".
    EXPECT_EQ(rank("ab"), "return 4u;");
}

TEST(GpuLuaStrings, RuntimeNamesGetIdsAfterTheScriptsOwn) {
    ScriptTranslation t = translated("local a = 'mVelocity'\n");
    const std::string constants = emit_krp_constants(t);
    // Ids start at 1. The script already holds the string behind KRP_MOTION, so that constant
    // reuses id 1 and the other five take 2 to 6.
    EXPECT_EQ(t.string_ids.at("mVelocity"), 1u);
    // In the constant's name order, each missing one with the next id.
    EXPECT_EQ(constants.substr(0, constants.find("uint krp_rank")),
              "const uint KRP_GRAVITY=2u;\nconst uint KRP_MOTION=1u;\nconst uint KRP_PROJECTILE=3u;\n"
              "const uint KRP_UTIL=4u;\nconst uint KRP_VELOCITY=5u;\nconst uint KRP_WHO=6u;\n");
    EXPECT_TRUE(constants.ends_with("default:return false;}}\nvoid krp_module_init();\n"));
}

TEST(GpuLuaStrings, ReviewedLibrariesGiveTheirGlobalsAndStringsFirst) {
    for (const std::string& library : {test::demo_file("data/scripts/lib/utilities.lua"), test::previous_utilities()}) {
        ScriptTranslation t;
        t.path = "test.lua";
        // The script has a string of its own, but translate_bytecode has not run, so the library's
        // strings are the first to get ids: "kr utilities" becomes 1.
        t.chunk = compile_gpu_lua_chunk("local a = 'mWhoShot'\n", t.path);
        check_library_fingerprints(t, library);
        EXPECT_EQ(t.library_fingerprint, library_fingerprint_of(library));
        // 0x41200000 is 10 as a float. Globals are kept as GLSL expressions, and a string is kept
        // by its id.
        EXPECT_EQ(t.library_globals.at("KR_CELLS_PER_METRE"), "krp_num(uintBitsToFloat(0x41200000u))");
        EXPECT_EQ(t.library_globals.at("KR_LIBRARY_NAME"), "krp_string(1u)");
        EXPECT_EQ(t.string_ids.at("kr utilities"), 1u);
        EXPECT_FALSE(t.library_globals.contains("kr_clamp"));
    }
}

TEST(GpuLuaStrings, AnUnreviewedLibraryIsRefusedWithItsFingerprintInDecimal) {
    // The extra assignment changes the bytecode, so the fingerprint equals neither reviewed one.
    const std::string changed = test::demo_file("data/scripts/lib/utilities.lua") + "KR_EXTRA = 1\n";
    ScriptTranslation t;
    // An empty script is enough, since the refusal depends on the library alone.
    t.chunk = compile_gpu_lua_chunk("", "test.lua");
    EXPECT_EQ(error_of([&] { check_library_fingerprints(t, changed); }),
              "data/scripts/lib/utilities.lua: unreviewed compiled library (fingerprint " +
                  std::to_string(library_fingerprint_of(changed)) + ")");
}

TEST(GpuLuaStrings, LibraryInitializersAreConstantAssignmentsOnly) {
    // Calls the reader directly, without the fingerprint check, so that any short text can serve
    // as a library.
    const auto globals = [](const std::string& library) {
        ScriptTranslation t;
        const GpuLuaChunk chunk = compile_gpu_lua_chunk(library, "data/scripts/lib/utilities.lua");
        read_library_globals(t, chunk.info);
        return t.library_globals;
    };
    // A later assignment to the same name wins, so A ends as true.
    EXPECT_EQ(globals("A = 1\nA = true\nfunction f() end\nB = 2\n").at("A"), "krp_bool(true)");
    // B is a plain constant, but it comes after a function and is not picked up.
    EXPECT_FALSE(globals("A = 1\nfunction f() end\nB = 2\n").contains("B"));
    // An assigned nil is kept as a value, not treated as a missing global.
    EXPECT_EQ(globals("A = nil\n").at("A"), "krp_nil()");
    // In order: a call, a copy of another global, a table, and arithmetic on a local.
    for (const char* refused : {"print('x')\nA = 1\n", "A = B\n", "A = {}\n", "local x = 1\nA = x + 1\n"})
        EXPECT_EQ(error_of([&] { globals(refused); }),
                  "data/scripts/lib/utilities.lua: unsupported library initializer")
            << refused;
}

}  // namespace
}  // namespace kr

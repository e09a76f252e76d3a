// The program set of the demo game's six scripts: reviewed digests, the
// watched sources, name prefixes, and a shader that glslc and spirv-val accept.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../scratch_folder.h"
#include "../text_file.h"
#include "gpu_lua_test_game.h"
#include "gpulua/gpu_lua_strings.h"

namespace kr {
namespace {

// Builds the demo game's program set through DemoReader and checks its digests, watched sources
// and generated GLSL, then changes one input at a time and compares the error. build_error turns a
// runtime_error from the build into its message, so an empty string means that the build went
// through. with_crlf gives the Windows form of a text, which must be accepted like the original,
// and count finds fixed pieces of text in the GLSL. Changing a demo script or the library's
// bytecode fails here until the reviewed values follow.
std::string build_error(const test::DemoReader& reader) {
    try {
        build_gpu_lua_programs(reader);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST(GpuLuaProgramSet, ReviewedDigestsAndFingerprintsAreThoseOfTheDemoFiles) {
    for (const GpuLuaScriptRow& row : gpu_lua_script_table) {
        const uint64_t h = text_hash_without_cr(test::demo_file(std::string(row.path)));
        // On a mismatch the message gives the script's path and the computed hash in hex, ready to
        // compare with the table.
        EXPECT_EQ(h, row.digest) << row.path << ": 0x" << std::hex << h;
    }
    const uint64_t current = library_fingerprint_of(test::demo_file(std::string(kUtilitiesPath)));
    const uint64_t previous = library_fingerprint_of(test::previous_utilities());
    // The order counts: index 0 belongs to the demo game's own library and index 1 to the older
    // copy, and the tests below use index 0 for the current one.
    EXPECT_EQ(current, kReviewedLibraryFingerprints[0]) << std::hex << "0x" << current;
    EXPECT_EQ(previous, kReviewedLibraryFingerprints[1]) << std::hex << "0x" << previous;
}

TEST(GpuLuaProgramSet, ScriptIdsNeedTheExactPath) {
    for (const GpuLuaScriptRow& row : gpu_lua_script_table) EXPECT_EQ(gpu_lua_script_id(row.path), row.program);
    // Each path is one step away from a real one: a capital letter, a trailing space, a lost last
    // letter, nothing at all. Id 0 means "no script", so program numbers start at 1.
    for (const char* other :
         {"data/scripts/projectiles/Cloud_position.lua", "data/scripts/projectiles/cloud_position.lua ",
          "data/scripts/projectiles/cloud_position.lu", ""})
        EXPECT_EQ(gpu_lua_script_id(other), 0u) << other;
}

TEST(GpuLuaProgramSet, TheDemoScriptsMakeOneShaderWithSevenWatchedSources) {
    const GpuLuaProgramSet set = build_gpu_lua_programs(test::DemoReader{});
    ASSERT_EQ(set.sources.size(), 7u);
    // Strictly smaller means sorted by path and also free of duplicates.
    for (size_t i = 1; i < set.sources.size(); ++i) EXPECT_LT(set.sources[i - 1].path, set.sources[i].path);
    for (const GpuLuaSource& s : set.sources) {
        // Program n sits in row n - 1 of the table. A script is watched by its digest alone and
        // has fingerprint 0; the one source without an id has to be the library.
        const uint32_t id = gpu_lua_script_id(s.path);
        if (id != 0) {
            EXPECT_EQ(s.expected_hash, gpu_lua_script_table[id - 1].digest) << s.path;
            EXPECT_EQ(s.fingerprint, 0u);
        } else {
            EXPECT_EQ(s.path, kUtilitiesPath);
            EXPECT_EQ(s.fingerprint, kReviewedLibraryFingerprints[0]);
        }
    }
    // The shared ray tracer and solid test once, though programs 1 and 2 each declare krp_surface.
    EXPECT_EQ(count(set.glsl, "vec3 krp_surface(vec2 start, vec2 end) {"), 1u);
    EXPECT_EQ(count(set.glsl, "bool krp_solid_at(vec2 position) {"), 1u);
    // The definition matches this text as well, so three hits mean one definition and at least two
    // other uses.
    EXPECT_GE(count(set.glsl, "krp_surface("), 3u);
    // Each register machine has its own value type.
    EXPECT_EQ(count(set.glsl, "struct KrpValue1"), 1u);
    EXPECT_EQ(count(set.glsl, "struct KrpValue2"), 1u);
    // The brace is part of the search: without it, KrpValue1 and KrpValue2 would match and the
    // count could not be 0.
    EXPECT_EQ(count(set.glsl, "struct KrpValue{"), 0u);
    for (int p = 1; p <= 6; ++p)
        EXPECT_EQ(count(set.glsl, "uvec4 krp_" + std::to_string(p) + "_execute(inout FProj projectile"), 1u) << p;
    // The neighbour switch opens with program 3 and goes on with 4, so no case for program 1 or 2
    // comes before them.
    EXPECT_NE(set.functions.find("uvec4 krp_neighbor_dispatch(uint program,inout FProj p,vec3 owner){switch(program){"
                                 "case 3u:return krp_3_execute(p,owner,1.0);case 4u:"),
              std::string::npos);
    EXPECT_TRUE(set.glsl.starts_with("#version 450\n"));
    EXPECT_GT(set.instruction_count, 0u);
    EXPECT_GT(set.register_count, 0u);
    EXPECT_LE(set.register_count, 64u);

    // glslc and spirv-val accept the shader.
    const test::ScratchFolder folder("kr_gpulua_glsl");
    test::write_text_file(folder / "gpu_lua.comp", set.glsl);
    const std::string spv = (folder / "gpu_lua.spv").string();
    // A result of 0 means that the command ran and succeeded. This step has to come first, because
    // it writes the .spv file that spirv-val reads next.
    EXPECT_EQ(std::system((std::string(KR_TEST_GLSLC) + " --target-env=vulkan1.1 -fshader-stage=compute -o " + spv +
                           " " + (folder / "gpu_lua.comp").string())
                              .c_str()),
              0);
    EXPECT_EQ(std::system((std::string(KR_TEST_SPIRV_VAL) + " --target-env vulkan1.1 " + spv).c_str()), 0);
}

TEST(GpuLuaProgramSet, OnlyCarriageReturnsMayChangeInAScript) {
    for (const GpuLuaScriptRow& row : gpu_lua_script_table) {
        const std::string path(row.path);
        test::DemoReader windows;
        // Only this path is replaced; the other files still come from the source tree, so an error
        // could only be due to this one.
        windows.overrides[path] = with_crlf(test::demo_file(path));
        EXPECT_EQ(build_error(windows), "") << path;

        test::DemoReader changed;
        // One added space means nothing to Lua but changes the hash. Scripts are compared by text,
        // not by bytecode.
        changed.overrides[path] = test::demo_file(path) + " ";
        EXPECT_EQ(build_error(changed), path + ": modified projectile needs engine binding review");
    }
}

TEST(GpuLuaProgramSet, AMissingFileFailsTheWholeBuild) {
    // One script and the library stand for the two kinds of watched source. The expected message
    // is the same text that DemoReader throws.
    for (const std::string& path : {std::string(gpu_lua_script_table[4].path), std::string(kUtilitiesPath)}) {
        test::DemoReader reader;
        reader.missing.insert(path);
        EXPECT_EQ(build_error(reader), "Lua GPU: missing " + path);
    }
}

TEST(GpuLuaProgramSet, TheLibraryMayChangeWhereItsStrippedBytecodeDoesNot) {
    const std::string library = test::demo_file(std::string(kUtilitiesPath));
    // The last value is accepted_hash, which starts at 0: no other text has been accepted yet.
    GpuLuaSource source{std::string(kUtilitiesPath), text_hash_without_cr(library), kReviewedLibraryFingerprints[0], 0};
    EXPECT_TRUE(source.matches(library));
    EXPECT_TRUE(source.matches(with_crlf(library)));
    // A match with the expected hash leaves accepted_hash alone; it is set when a text passes by
    // its fingerprint.
    EXPECT_EQ(source.accepted_hash, 0u);

    const std::string commented = "-- a note of a mod\n\n" + library + "\n-- the end\n";
    // Comments and blank lines change the hash but not the stripped bytecode. This call has to
    // come before the fingerprint is spoiled below, since it stores the hash that the later match
    // relies on.
    EXPECT_TRUE(source.matches(commented));
    EXPECT_EQ(source.accepted_hash, text_hash_without_cr(commented));
    // Accepted again by its hash alone: no compile would give this fingerprint.
    source.fingerprint = 1;
    EXPECT_TRUE(source.matches(commented));
    // Put back so that the texts below are refused by the reviewed fingerprint, not by a value
    // that nothing could meet.
    source.fingerprint = kReviewedLibraryFingerprints[0];

    // In order: a new global, which changes the bytecode; the start of a binary LuaJIT chunk; a
    // syntax error; and blanks one byte longer than 1 MiB. For each, matches has to return false
    // rather than throw.
    for (const std::string& refused :
         {library + "KR_EXTRA = 2\n", std::string("\x1bLJ\x02"), std::string("x = = 1"), std::string(0x100001, ' ')})
        EXPECT_FALSE(source.matches(refused));

    // A script has no fingerprint: only its own text (carriage returns aside) matches.
    const std::string script = test::demo_file(std::string(gpu_lua_script_table[0].path));
    GpuLuaSource watched{std::string(gpu_lua_script_table[0].path), text_hash_without_cr(script), 0, 0};
    EXPECT_TRUE(watched.matches(with_crlf(script)));
    EXPECT_FALSE(watched.matches("-- a comment\n" + script));
}

TEST(GpuLuaProgramSet, ProgramNamesGetTheirPrefixButTheRayTracerStaysShared) {
    // Types take the program number at their end (KrpValue3), other names after krp_ or KRP_.
    // krp_surface, and a name that merely begins with it, stays as it is. The last row shows that
    // a second krp_ inside one word is rewritten too, while names without the prefix are
    // untouched.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"KrpValue krp_g[1];", "KrpValue3 krp_3_g[1];"},
        {"KrpTuple krp_call(KrpValue f,KrpTuple a)", "KrpTuple3 krp_3_call(KrpValue3 f,KrpTuple3 a)"},
        {"if(x==KRP_MOTION)krp_fault(3u);", "if(x==KRP_3_MOTION)krp_3_fault(3u);"},
        {"vec3 h=krp_surface(a,b);krp_surface_x", "vec3 h=krp_surface(a,b);krp_surface_x"},
        {"krp_krp_ FProj pc.frame uintBitsToFloat(0x0u)", "krp_3_krp_3_ FProj pc.frame uintBitsToFloat(0x0u)"},
    };
    for (const auto& c : cases) EXPECT_EQ(prefix_program_names(c.in, 3), c.out) << c.in;
}

}  // namespace
}  // namespace kr

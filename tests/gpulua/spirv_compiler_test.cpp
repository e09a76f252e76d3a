// The native compiler loaded by its full path: the failures of loading,
// resolving and compiling, and a real compile through bin/libshaderc_shared.so.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "../scratch_folder.h"
#include "gpulua/spirv_compiler.h"

namespace kr {
namespace {

const std::string kRealCompiler = std::string(KR_TEST_BIN_DIR) + "/" + kShadercLibraryName;
const char* kComputeShader = "#version 450\nlayout(local_size_x=64)in;\nvoid main(){}\n";

// Gives the message of the thrown std::runtime_error, or an empty string when the compile
// succeeds, so an unexpected success fails the callers' checks. An exception of another type
// passes through and fails the test.
std::string compile_error(const std::string& glsl, const std::string& library) {
    try {
        compile_glsl_to_spirv(glsl, library);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(GpuLuaCompiler, AMissingLibraryNamesItsPathAndTheLoadersReason) {
    const test::ScratchFolder folder("kr_gpulua_compiler");
    const std::string path = (folder / kShadercLibraryName).string();
    const std::string e = compile_error(kComputeShader, path);
    EXPECT_TRUE(e.starts_with("Lua GPU: cannot load native compiler " + path + " (")) << e;
    EXPECT_TRUE(e.ends_with(")")) << e;
    // The two checks above would also accept empty brackets. Being strictly longer than the
    // message with "()" demands at least one character of reason between them.
    EXPECT_GT(e.size(), std::string("Lua GPU: cannot load native compiler " + path + " ()").size());
}

TEST(GpuLuaCompiler, TheFirstMissingSymbolIsNamed) {
    EXPECT_EQ(compile_error(kComputeShader, KR_TEST_FAKE_SHADERC_WITHOUT_BYTES),
              "Lua GPU: missing compiler symbol shaderc_result_get_bytes");
}

TEST(GpuLuaCompiler, OutputShorterThanTheSpirvHeaderIsRefused) {
    EXPECT_EQ(compile_error(kComputeShader, KR_TEST_FAKE_SHADERC), "Lua GPU: invalid SPIR-V output");
}

TEST(GpuLuaCompiler, CompilesComputeShadersAndReportsGlslErrors) {
    const std::vector<uint32_t> words = compile_glsl_to_spirv(kComputeShader, kRealCompiler);
    // A SPIR-V header is five words. The fatal assert ends the test on shorter output, so words[0]
    // is not read from an empty vector.
    ASSERT_GE(words.size(), 5u);
    EXPECT_EQ(words[0], 0x07230203u);

    const std::string e =
        compile_error("#version 450\nlayout(local_size_x=64)in;\nvoid main(){ nope(); }\n", kRealCompiler);
    // The bad call stands on the third line of the source, after #version and the layout, hence
    // ":3:".
    EXPECT_TRUE(e.starts_with("Lua GPU GLSL: data/scripts/projectiles/grenade_anti_gravity.lua:3:")) << e;
    EXPECT_NE(e.find("nope"), std::string::npos) << e;
}

}  // namespace
}  // namespace kr

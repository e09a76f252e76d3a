// The built program with GPU Lua switched on: the start-up line for the demo
// game's six programs, the same state as a run without it, and a program
// folder without the native compiler that goes on with Lua on the CPU.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "../core/program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();
const std::regex kStartupLine(
    "GPU Lua startup: translated 6 programs / [0-9]+ instructions / [0-9]+ registers, compiled [0-9]+ SPIR-V bytes "
    "in [0-9]+\\.[0-9] ms \\(native C\\+\\+, no Python\\)\n");

// The lines with the state hashes of the run.
std::vector<std::string> state_lines(const std::string& out) {
    std::vector<std::string> lines;
    const std::regex line(
        "[^\n]*: frame [0-9]+ view [^\n]* cells [0-9a-f]+ entities [0-9a-f]+ projectiles [0-9a-f]+\n");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
        lines.push_back(it->str());
    return lines;
}

ProgramRun run(const fs::path& program, const std::vector<std::string>& options, const std::vector<std::string>& env) {
    const kr::test::ScratchFolder home("kr_gpulua_run");
    std::vector<std::string> e = display_environment(home.path());
    e.insert(e.end(), env.begin(), env.end());
    std::vector<std::string> argv = {program.string(), kArchive, "--frames", "10"};
    argv.insert(argv.end(), options.begin(), options.end());
    return run_program(argv, e, home.path());
}

TEST(GpuLuaStartupRun, TheOptionAndTheSwitchTranslateSixProgramsAndKeepTheState) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const ProgramRun plain = run(kProgram, {}, {});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    ASSERT_FALSE(state_lines(plain.out).empty()) << plain.out;
    for (const auto& [options, env] :
         {std::pair<std::vector<std::string>, std::vector<std::string>>{{"--gpu-lua"}, {}}, {{}, {"KR_GPU_LUA=1"}}}) {
        const ProgramRun r = run(kProgram, options, env);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(std::regex_search(r.out, kStartupLine)) << r.out;
        EXPECT_EQ(r.err.find("GPU Lua disabled"), std::string::npos) << r.err;
        EXPECT_EQ(state_lines(r.out), state_lines(plain.out));
    }
}

TEST(GpuLuaStartupRun, WithoutTheNativeCompilerLuaStaysOnTheCpu) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    // The program and its kernels, without libshaderc_shared.so beside them.
    const kr::test::ScratchFolder folder("kr_gpulua_nocompiler");
    const fs::path bin(KR_TEST_BIN_DIR);
    fs::copy_file(bin / "kerva_castprobe", folder / "kerva_castprobe");
    for (const auto& entry : fs::directory_iterator(bin))
        if (entry.path().extension() == ".spv") fs::copy_file(entry.path(), folder / entry.path().filename());
    const ProgramRun r = run(folder / "kerva_castprobe", {"--gpu-lua"}, {});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string expected = "GPU Lua disabled; using Lua: Lua GPU: cannot load native compiler " +
                                 (folder / "libshaderc_shared.so").string() + " (";
    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("GPU Lua startup"), std::string::npos);
}

}  // namespace

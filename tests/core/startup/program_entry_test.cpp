/*
 * Starts the real program as a child process and checks what a user sees at its start: the exit
 * code, the output and the error text. The three cases are an archive named but missing, no
 * archive found at all, and an archive found from the program's own place. The first two end
 * before any display is needed, so only the last one skips without it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

class ProgramEntry : public ::testing::Test {
protected:
    kr::test::ScratchFolder scratch_folder{"kr_entry"};
    fs::path scratch = scratch_folder.path();
};

TEST_F(ProgramEntry, MissingArchiveGivenIsFatal) {
    const std::string none = (scratch / "none.wak").string();
    // The path ends in .wak, so it is accepted and printed first, and opening it then fails with
    // code 1. Code 2 is for finding no archive.
    ProgramRun r = run_program({kProgram.string(), none}, {"HOME=" + scratch.string()}, scratch);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "data.wak: " + none + "\n");
    EXPECT_EQ(r.err, "fatal: cannot open " + none + "\n");
}

TEST_F(ProgramEntry, NothingFoundAnywhere) {
    const fs::path alone = scratch / "alone" / "kerva_castprobe";
    fs::create_directories(alone.parent_path());
    // The program runs from a folder of its own, so that no archive lies near it.
    fs::copy_file(kProgram, alone);
    // The upper-case ending does not count as an archive argument, so this too ends with code 2
    // instead of a failed open.
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--frames", "5"}, {"/x/DATA.WAK"}}) {
        std::vector<std::string> argv = {alone.string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ProgramRun r = run_program(argv, {"HOME="}, scratch, {{}, "", 60});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "Kerva's data.wak was not found.\n"
                  "Start kerva_castprobe.exe with the path of data.wak (Kerva/data/data.wak) as its argument.\n");
        EXPECT_FALSE(r.hung) << "waited for someone to close a box";
    }
}

TEST_F(ProgramEntry, FindsTheArchiveBesideItself) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    // Installed as the game has it: <game>/data/data.wak with the program and
    // its kernels in <game>/tools.
    fs::create_directories(scratch / "game" / "data");
    fs::create_directories(scratch / "game" / "tools");
    fs::copy_file(fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak", scratch / "game" / "data" / "data.wak");
    // Copies just the program and its .spv kernels from the build folder.
    for (const auto& e : fs::directory_iterator(KR_TEST_BIN_DIR))
        if (e.path().extension() == ".spv" || e.path().filename() == "kerva_castprobe")
            fs::copy_file(e.path(), scratch / "game" / "tools" / e.path().filename());
    // No archive is named, so the program must find it from its own folder; 0 frames still goes
    // through loading.
    ProgramRun r = run_program({(scratch / "game" / "tools" / "kerva_castprobe").string(), "--frames", "0"},
                               display_environment(scratch), scratch);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string first = "data.wak: " + (scratch / "game" / "data" / "data.wak").string() + "\n";
    EXPECT_EQ(r.out.substr(0, first.size()), first);
    EXPECT_NE(r.out.find("loaded 38 materials\n"), std::string::npos) << r.out;
    // llvmpipe is Mesa's software renderer, so this test expects a run without a hardware GPU.
    EXPECT_NE(r.out.find("GPU: llvmpipe"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("reactions: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("material textures: "), std::string::npos) << r.out;
}

}  // namespace

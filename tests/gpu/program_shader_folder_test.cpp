// The engine started from a program folder whose react.spv is missing: it
// stops with the shader's path on standard error and exit code 1.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../scratch_folder.h"
#include "gpu/kernel_id.h"

namespace {

namespace fs = std::filesystem;

TEST(ProgramShaderFolder, MissingReactStopsStartUp) {
    const kr::test::ScratchFolder scratch("kr_program_without_react");
    const fs::path& dir = scratch.path();
    const fs::path bin = KR_TEST_BIN_DIR;
    fs::copy_file(bin / "kerva_castprobe", dir / "kerva_castprobe");
    // Only react is left out, so the error can name no other shader; with more files missing, the
    // load order would decide which path is reported.
    for (std::string_view k : kr::kKernelNames)
        if (k != "react") fs::copy_file(bin / (std::string(k) + ".spv"), dir / (std::string(k) + ".spv"));

    const fs::path err = dir / "stderr.txt";
    // The single quotes keep paths with spaces whole in the shell that std::system starts.
    // Standard error goes to a file because the call hands back nothing but a status.
    const std::string command = "'" + (dir / "kerva_castprobe").string() + "' '" KR_TEST_GAME_DIR "/data/data.wak' " +
                                "--frames 1 >/dev/null 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    // The result is a wait status, not the exit code: on Linux exit code 1 arrives as 256, and
    // WEXITSTATUS means something only when WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::stringstream text;
    text << std::ifstream(err).rdbuf();
    EXPECT_NE(text.str().find("fatal: cannot open shader " + (dir / "react.spv").string() + "\n"), std::string::npos)
        << text.str();
}

}  // namespace

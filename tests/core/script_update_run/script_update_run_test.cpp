// Thirty frames of the demo game: the player's heartbeat runs every tenth
// frame and the fuse beside the spawn burns out once, without a script error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();
const std::string kProfile = (fs::path(KR_TEST_SOURCE_DIR) / "testdata" / "profile").string();

size_t count_of(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
    return n;
}

TEST(TickEntityPassesRun, HeartbeatAndFuseInThirtyFrames) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch{"kr_script_update_run"};
    std::vector<std::string> env = display_environment(scratch.path());
    env.insert(env.end(), {"XDG_DATA_HOME=" + kProfile, "KR_LUAPRINT=1"});
    const ProgramRun r = run_program({kProgram.string(), kArchive, "--frames", "30"}, env, scratch.path());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "lua print: heartbeat of the player\n"), 3u) << r.out;
    EXPECT_EQ(count_of(r.out, "lua print: kr_fuse burnt out\n"), 1u) << r.out;
    EXPECT_EQ(r.out.find("script error:"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("script error:"), std::string::npos) << r.err;
}

}  // namespace

// A run of the program with the fire count of the materials step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "../../program_run.h"

namespace {

// KR_FIRECOUNT prints its line at frame 20, so a run of twenty frames is just long enough to see
// it.
TEST(TestHooksRun, FireCountPrintsOnTheTwentiethFrame) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch("kr_test_hooks_run");
    std::vector<std::string> env = display_environment(scratch.path());
    env.push_back("KR_FIRECOUNT=1");
    const std::string archive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();
    const ProgramRun r = run_program({kProgram.string(), archive, "--frames", "20"}, env, scratch.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The counts depend on the world and may be any number; the leading group ties the match to
    // the start of a line.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("(^|\n)frame 20: \\d+ burning, \\d+ flame cells\n"))) << r.out;
    EXPECT_FALSE(std::regex_search(r.out, std::regex("frame (1?[1-9]): \\d+ burning"))) << "only every 20th frame";
}

}  // namespace

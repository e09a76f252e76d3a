#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

ProgramRun lightning_run() {
    const kr::test::ScratchFolder scratch("kr_lightning_run");
    std::vector<std::string> env = display_environment(scratch.path());
    env.insert(env.end(),
               {"KR_SCRIPTLOG=1", "KR_TESTSHOT=20", "KR_TESTSHOTFILE=data/entities/projectiles/kr_lightning_bolt.xml"});
    return run_program({kProgram.string(), kArchive, "--frames", "90"}, env, scratch.path());
}

std::string first_match(const std::string& out, const std::string& pattern, int group = 0) {
    std::smatch m;
    return std::regex_search(out, m, std::regex(pattern)) ? m[group].str() : std::string();
}

// The test hook shoots the lightning bolt at frame 20; it flies through the
// ground, and its twin's bolt discharges once, where it first meets a solid or
// liquid cell or at the end of its life, and the same in a second run.
TEST(LightningRun, TheBoltOfTheTwinExplodesOnce) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const ProgramRun run = lightning_run();
    const ProgramRun again = lightning_run();
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string twin =
        first_match(run.out,
                    "frame [0-9]+: twin ([0-9]+) of projectile slot [0-9]+ [^\n]*kr_lightning_bolt.xml[^\n]*\n", 1);
    ASSERT_FALSE(twin.empty()) << run.out;
    const std::string line = "frame [0-9]+: lightning of twin " + twin + " explodes at \\(-?[0-9]+, -?[0-9]+\\)\n";
    const std::string boom = first_match(run.out, line);
    ASSERT_FALSE(boom.empty()) << run.out;
    EXPECT_EQ(count_of(run.out, boom), 1u);
    EXPECT_EQ(boom, first_match(again.out, line));
    const std::string state = first_match(run.out, "end of run: [^\n]*");
    EXPECT_FALSE(state.empty());
    EXPECT_EQ(state, first_match(again.out, "end of run: [^\n]*"));
}

}  // namespace

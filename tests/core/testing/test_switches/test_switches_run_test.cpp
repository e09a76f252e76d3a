// The test switches end to end: a pool poured at the spawn by KR_POOL is
// found by KR_FINDMAT and counted by KR_MATCOUNT in a run of the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "../../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

TEST(TestHooksSwitchesRun, PoolIsFoundAndCounted) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch("kr_test_switches");
    std::vector<std::string> env = display_environment(scratch.path());
    env.insert(env.end(), {"KR_POOL=water:6", "KR_FINDMAT=water", "KR_MATCOUNT=10"});
    const ProgramRun r = run_program({kProgram.string(), kArchive, "--frames", "24"}, env, scratch.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;

    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(r.out, m,
                          std::regex("\nwater: (\\d+) cells, centre \\((-?\\d+), (-?\\d+)\\), x (-?\\d+)\\.\\.(-?\\d+) "
                                     "y (-?\\d+)\\.\\.(-?\\d+)\n")))
        << r.out;
    const int cells = std::stoi(m[1]);
    EXPECT_GT(cells, 0);
    EXPECT_LE(std::stoi(m[4]), std::stoi(m[2]));
    EXPECT_GE(std::stoi(m[5]), std::stoi(m[2]));
    EXPECT_LE(std::stoi(m[6]), std::stoi(m[3]));
    EXPECT_GE(std::stoi(m[7]), std::stoi(m[3]));

    // Every 10th tick; no water before the pool of tick 5, the found cells at tick 20.
    const std::regex count_line("frame (\\d+): water (\\d+) mud \\d+ burning \\d+\n");
    std::vector<std::string> ticks;
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), count_line), end; it != end; ++it) {
        const std::string tick = (*it)[1], water = (*it)[2];
        ticks.push_back(tick);
        if (tick == "0") {
            EXPECT_EQ(water, "0");
        }
        if (tick == "20") {
            EXPECT_EQ(std::stoi(water), cells);
        }
    }
    EXPECT_EQ(ticks, (std::vector<std::string>{"0", "10", "20"})) << r.out;
    // The player's line of automated runs, every 60th frame.
    EXPECT_NE(r.out.find("\nframe 0: player ("), std::string::npos) << r.out;
}

}  // namespace

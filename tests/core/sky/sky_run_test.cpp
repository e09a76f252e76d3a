/*
 * Runs the whole program on the test game's archive and reads its printed output for two sky
 * results: the time of day stored at the end of a run, and the grid of sky exposures. Both tests
 * go through one helper, which adds the test's switches to the display environment. They skip
 * without a display.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

ProgramRun run_frames(const std::string& frames, const std::vector<std::string>& switches) {
    const kr::test::ScratchFolder scratch("kr_sky_run");
    std::vector<std::string> env = display_environment(scratch.path());
    env.insert(env.end(), switches.begin(), switches.end());
    return run_program({kProgram.string(), kArchive, "--frames", frames}, env, scratch.path());
}

// 31 ticks of 0.0015 / 60 days each, unless KR_TOD holds the time.
TEST(WeatherRun, TheStateLineShowsTheStoredTimeOfDay) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const ProgramRun running = run_frames("30", {});
    ASSERT_EQ(running.exit_code, 0) << running.err;
    // 0.0015 / 60 is 0.000025 of a day a tick, and 31 x 0.000025 = 0.000775.
    EXPECT_TRUE(std::regex_search(running.out, std::regex("end of run: frame 30 view -?\\d+ -?\\d+ tod 0.000775 ")))
        << running.out;
    const ProgramRun held = run_frames("30", {"KR_TOD=0.5"});
    ASSERT_EQ(held.exit_code, 0) << held.err;
    EXPECT_TRUE(std::regex_search(held.out, std::regex("end of run: frame 30 view -?\\d+ -?\\d+ tod 0.500000 ")))
        << held.out;
}

// Ticks 1 and 61 print the grid: its origin, then 11 rows of 18 exposures.
TEST(SkyExposureRun, TheGridSwitchPrintsElevenRowsOfEighteen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    // 62 frames are enough to reach tick 61, the second print.
    const ProgramRun r = run_frames("62", {"KR_SKYGRID=1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::regex grid("sky grid at blocks \\((-?\\d+), (-?\\d+)\\):\n((?: [01]\\.\\d\\d){18}\n){11}");
    // The distance between the two iterators is the number of separate grids matched.
    const auto found = std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), grid), std::sregex_iterator());
    EXPECT_EQ(found, 2) << r.out;
    // With KR_SKYOPEN also set, no grid may be printed although KR_SKYGRID still asks for it.
    const ProgramRun open = run_frames("62", {"KR_SKYGRID=1", "KR_SKYOPEN=1"});
    ASSERT_EQ(open.exit_code, 0) << open.err;
    EXPECT_EQ(open.out.find("sky grid at blocks"), std::string::npos) << open.out;
}

}  // namespace

/*
 * Runs the whole program for 120 frames and judges it by the lines it prints, picked out with
 * regular expressions. One run without the shot gives the baseline for the water count, and two
 * identical runs with it must end in the same state. The twin's entity number, found first, ties
 * the later lines to the same projectile.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

// Both variants share all other switches, so a difference in the water count comes from the shot.
ProgramRun spill_bomb_run(bool shot) {
    const kr::test::ScratchFolder scratch("kr_effects_run");
    std::vector<std::string> env = display_environment(scratch.path());
    env.insert(env.end(), {"KR_SCRIPTLOG=1", "KR_MATHIST=water"});
    if (shot)
        env.insert(env.end(), {"KR_TESTSHOT=20", "KR_TESTSHOTDX=0",
                               "KR_TESTSHOTFILE=data/entities/projectiles/kr_spill_bomb.xml"});
    return run_program({kProgram.string(), kArchive, "--frames", "120"}, env, scratch.path());
}

// Returns an empty string when nothing matches, so callers must check before converting the text:
// atoi would turn it into 0.
std::string first_match(const std::string& out, const std::string& pattern, int group = 0) {
    std::smatch m;
    return std::regex_search(out, m, std::regex(pattern)) ? m[group].str() : std::string();
}

// A missing line gives -1, which keeps it apart from a real count of 0.
int window_water(const std::string& out) {
    const std::string n = first_match(out, "window: water x ([0-9]+)\n", 1);
    return n.empty() ? -1 : std::atoi(n.c_str());
}

// The test hook shoots the spill bomb at frame 20; the shot's entity becomes
// the twin of its GPU projectile, its ExplosionComponent goes off twenty ticks
// later, and the twin's death spills its sixty cells of water into the window.
TEST(TwinDeathRun, SpillBombExplodesOnItsTimerAndSpillsItsWater) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const ProgramRun plain = spill_bomb_run(false);
    const ProgramRun run = spill_bomb_run(true);
    const ProgramRun again = spill_bomb_run(true);
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    ASSERT_EQ(run.exit_code, 0) << run.err;

    const std::string entity =
        first_match(run.out,
                    "frame 20: script shot data/entities/projectiles/kr_spill_bomb.xml by entity [0-9]+ "
                    "\\(slot 0\\)[^\n]*\n");
    EXPECT_FALSE(entity.empty()) << run.out;
    // Group 2 is the twin's entity number; group 1, the frame, is fetched below by searching for
    // that number.
    const std::string twin =
        first_match(run.out, "frame ([0-9]+): twin ([0-9]+) of projectile slot [0-9]+ [^\n]*kr_spill_bomb.xml[^\n]*\n",
                    2);
    ASSERT_FALSE(twin.empty()) << run.out;
    const std::string made_at = first_match(run.out, "frame ([0-9]+): twin " + twin + " of projectile slot", 1);
    const std::string boom_at =
        first_match(run.out, "frame ([0-9]+): ExplosionComponent of " + twin + " at \\(-?[0-9]+, -?[0-9]+\\)\n", 1);
    ASSERT_FALSE(boom_at.empty()) << run.out;
    // A twin made at frame 21 may explode from frame 39 to 43.
    EXPECT_NEAR(std::atoi(boom_at.c_str()) - std::atoi(made_at.c_str()), 20, 2);
    // The spill must be printed once, and in the very frame of the explosion.
    EXPECT_EQ(count_of(run.out, "frame " + boom_at + ": twin " + twin + " spills 60 units\n"), 1u) << run.out;

    EXPECT_GT(window_water(run.out), window_water(plain.out)) << run.out;
    // Without this check a baseline lacking its line would count as -1, and even 0 water in the
    // shot run would pass as more.
    EXPECT_GE(window_water(plain.out), 0) << plain.out;
    const std::string state = first_match(run.out, "end of run: [^\n]*");
    // Two runs that both lack the line would compare equal, so it must be present first.
    EXPECT_FALSE(state.empty());
    EXPECT_EQ(state, first_match(again.out, "end of run: [^\n]*"));
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

ProgramRun run_with(const char* name, const std::vector<std::string>& extra, int frames) {
    const kr::test::ScratchFolder scratch_folder(name);
    std::vector<std::string> env = display_environment(scratch_folder.path());
    env.insert(env.end(), extra.begin(), extra.end());
    return run_program({kProgram.string(), kArchive, "--frames", std::to_string(frames)}, env, scratch_folder.path());
}

// The grub on the start ledge, shot from above with a spark of its own: the
// damage pass reports the killing hit, its scripts hear it once, and its death
// counts one kill.
TEST(DeathRun, TheGrubsOwnShotKillsIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const ProgramRun where = run_with("kr_grub_where", {"KR_LISTFILE=kr_grub", "KR_LISTFILE_EVERY=1"}, 1);
    ASSERT_EQ(where.exit_code, 0) << where.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(where.out, m, std::regex("kr_grub entity [0-9]+ at \\((-?[0-9.]+), (-?[0-9.]+)\\)")))
        << where.out;
    const int x = int(std::stod(m[1])), y = int(std::stod(m[2]));

    std::vector<std::string> env = run_sh_environment();
    env.insert(env.end(), {"KR_TESTSHOT=20", "KR_TESTSHOTFILE=data/entities/projectiles/kr_spark.xml",
                           "KR_TESTSHOTAT=" + std::to_string(x) + ":" + std::to_string(y - 20), "KR_TESTSHOTDX=0",
                           "KR_TESTSHOTDY=900", "KR_LUAPRINT=1", "KR_DMGLOG=1", "KR_SCRIPTLOG=1"});
    const ProgramRun run = run_with("kr_grub_shot", env, 60);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("frame [0-9]+: entity [0-9]+ \\(slot [0-9]+, kind 1\\) hp 1\\.000 -> -?[0-9.]+, reports 1")))
        << run.out;
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("frame [0-9]+: damage data/entities/animals/kr_grub\\.xml 1\\.00 -> (-[0-9.]+|0\\.00) "
                            "\\(types 1\\) by entity 1\n")))
        << run.out;
    EXPECT_EQ(count_of(run.out, "lua print: kr_grub hurt by 1, fatal\n"), 1u) << run.out;
    EXPECT_EQ(count_of(run.out, "lua print: kr_grub died: type 1, by 1, kills 1\n"), 1u) << run.out;
    EXPECT_EQ(run.out.find("script error:"), std::string::npos) << run.out;
}

// KR_KILLPLAYER's two killing hits: each reported once by the damage pass, and
// the player back at its spawn point with full hit points.
TEST(DeathRun, ThePlayerDiesTwiceAndComesBack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const ProgramRun run = run_with("kr_kill_player", {"KR_KILLPLAYER=30", "KR_NOAI=1", "KR_SCRIPTLOG=1"}, 130);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(count_of(run.out, "frame 31: damage player 4.00 -> -996.00 by entity 0, script_damage_received with "
                                "message \"\"\n"),
              1u)
        << run.out;
    EXPECT_EQ(count_of(run.out, "frame 31: the player died (respawned)\n"), 1u) << run.out;
    EXPECT_EQ(count_of(run.out, "frame 121: the player died (respawned)\n"), 1u) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("frame 60: player \\([-0-9.]+, [-0-9.]+\\) hp 4\\.00,")))
        << run.out;
}

// The flame cells that KR_FIRECOUNT counts at tick 40, and the run's state line.
struct FireRun {
    long flames = -1;
    std::string state;
};

FireRun fire_run(const char* name, bool fire_at) {
    std::vector<std::string> env = {"KR_FIRECOUNT=1"};
    if (fire_at) env.push_back("KR_FIREAT=1");
    const ProgramRun run = run_with(name, env, 41);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    FireRun r;
    std::smatch m;
    if (std::regex_search(run.out, m, std::regex("frame 40: [0-9]+ burning, ([0-9]+) flame cells\n")))
        r.flames = std::stol(m[1]);
    if (std::regex_search(run.out, m, std::regex("cells [0-9a-f]{16} entities [0-9a-f]{16} projectiles [0-9a-f]{16}")))
        r.state = m[0];
    return r;
}

// KR_FIREAT drops fire on the demo's bodies with a material (the crate's
// wood) from tick 20; without it nothing burns by tick 40. The fire runs the
// same way twice.
TEST(DeathRun, FireAtSetsTheBurnableBodiesAlight) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const FireRun plain = fire_run("kr_fire_none", false);
    EXPECT_EQ(plain.flames, 0);
    const FireRun fire = fire_run("kr_fire_at", true), again = fire_run("kr_fire_again", true);
    EXPECT_GT(fire.flames, 0);
    ASSERT_FALSE(fire.state.empty());
    EXPECT_EQ(fire.state, again.state);
}

}  // namespace

// The demo's special creatures in the built program as run.sh runs it: the
// burrower tunnels, the minnows swim in their basin, the strider walks, the
// drone hunts and shoots its harmless bolt, the lamp's wisp keeps near its
// home; and, in a run of their own, the dragon hunts the player, an
// invisible creature's effect turns on, and a timed conversion empties the
// soil.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();
const std::string kNum = "-?[0-9]+(?:\\.[0-9]+)?";
const std::string kPoint = "\\((" + kNum + "), (" + kNum + ")\\)";

ProgramRun run_demo(const fs::path& home, int frames, const std::vector<std::string>& extra) {
    std::vector<std::string> env = display_environment(home);
    for (const std::string& v : run_sh_environment()) env.push_back(v);
    for (const std::string& v : extra) env.push_back(v);
    return run_program({kProgram.string(), kArchive, "--frames", std::to_string(frames)}, env, home);
}

struct Point {
    double x = 0, y = 0;
};

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Positions by entity (or slot) and frame from lines whose groups 1, 2, 3, 4 are frame, who, x, y.
std::map<int, std::map<int, Point>> tracks(const std::string& out, const std::string& pattern) {
    std::map<int, std::map<int, Point>> by;
    for (const std::smatch& m : line_matches(out, pattern))
        by[std::stoi(m[2])][std::stoi(m[1])] = {std::stod(m[3]), std::stod(m[4])};
    return by;
}

const std::vector<std::string> kDemoLogs{"KR_WORMLOG=1", "KR_FISHLOG=1", "KR_SCRIPTLOG=1", "KR_LISTFILE=kr_wisp",
                                         "KR_LISTFILE_EVERY=30"};

TEST(SpecialCreaturesRun, TheDemosWormFishStriderDroneAndWispLiveTheirWays) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder home("kr_special_run");
    const ProgramRun r = run_demo(home.path(), 120, kDemoLogs);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string& out = r.out;

    // The burrower's head travels by its ten-frame samples from frame 60 to 120.
    const auto heads = tracks(out, "frame ([0-9]+): worm ([0-9]+) part 0 at " + kPoint);
    ASSERT_FALSE(heads.empty()) << out;
    double travelled = 0;
    for (const auto& [worm, at] : heads) {
        double path = 0;
        for (int f = 60; f < 120; f += 10)
            if (at.count(f) && at.count(f + 10)) path += distance(at.at(f), at.at(f + 10));
        travelled = std::max(travelled, path);
    }
    EXPECT_GE(travelled, 30.0) << out;

    // Two minnows in their liquid at frames 30 and 120, each moved between; one found a target.
    const auto swimming = tracks(out, "frame ([0-9]+): fish slot ([0-9]+) kind [0-9]+ at " + kPoint +
                                          " v \\([^)]*\\) liquid 1 ");
    int moved_fish = 0;
    for (const auto& [slot, at] : swimming)
        if (at.count(30) && at.count(120) && distance(at.at(30), at.at(120)) > 0) ++moved_fish;
    EXPECT_GE(moved_fish, 2) << out;
    EXPECT_FALSE(line_matches(out, "frame [0-9]+: fish slot [0-9]+ [^\n]* target 1 ").empty()) << out;

    // The strider's body at frames 60 and 120.
    for (const char* frame : {"60", "120"})
        EXPECT_EQ(line_matches(out, std::string("frame ") + frame + ": limb boss [0-9]+ state 0 at " + kPoint + " goal " +
                                   kPoint + " v " + kPoint + "\n")
                      .size(),
                  1u)
            << frame << "\n"
            << out;

    // The drone sees the player at frame 60 and shoots its bolt, which the scripts' shot line names.
    EXPECT_FALSE(line_matches(out, "frame 60: physics creature [0-9]+ \\([^)]*\\) at " + kPoint + " goal " + kPoint +
                                  " seen 1 force " + kPoint + " torque " + kNum + "\n")
                     .empty())
        << out;
    const std::vector<std::smatch> shots =
        line_matches(out, "frame ([0-9]+): physics creature ([0-9]+) \\([^)]*\\) shoots 1 x "
                     "data/entities/projectiles/kr_drone_bolt\\.xml\n");
    ASSERT_FALSE(shots.empty()) << out;
    EXPECT_FALSE(line_matches(out, "frame " + shots[0][1].str() + ": script shot [^\n]*kr_drone_bolt\\.xml by entity " +
                                  shots[0][2].str() + "[ \n]")
                     .empty())
        << out;

    // The lamp and its wisp: the wisp moves off at first and stays on its leash round the lamp.
    const auto listed = tracks(out, "frame ([0-9]+): kr_wisp[a-z_]* entity ([0-9]+) at " + kPoint);
    ASSERT_EQ(listed.size(), 2u) << out;
    const auto& first = listed.begin()->second;
    const auto& second = std::next(listed.begin())->second;
    ASSERT_TRUE(first.count(0) && first.count(60) && first.count(120)) << out;
    ASSERT_TRUE(second.count(0) && second.count(60) && second.count(120)) << out;
    EXPECT_GE(std::max(distance(first.at(0), first.at(60)), distance(second.at(0), second.at(60))), 5.0) << out;
    EXPECT_LE(distance(first.at(120), second.at(120)), 62.0) << out;

    const ProgramRun again = run_demo(home.path(), 120, kDemoLogs);
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_FALSE(end_of_run_line(out).empty());
    EXPECT_EQ(end_of_run_line(out), end_of_run_line(again.out));
}

TEST(SpecialCreaturesRun, TheDragonHuntsTheInvisibleShowsAndTheSoilTurnsToSand) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder home("kr_special_dragon_run");
    const ProgramRun r = run_demo(
        home.path(), 121,
        {"KR_TESTSPAWN=data/entities/animals/kr_dragon.xml,data/entities/misc/kr_invisible_probe.xml",
         "KR_TESTSPAWN_DX=300", "KR_SCRIPTLOG=1", "KR_CONVERT=40:soil:sand", "KR_MATCOUNT=10",
         "KR_MATCOUNT_MATS=soil,sand"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string& out = r.out;

    const std::vector<std::smatch> spawns = line_matches(out, "test spawn ([0-9]+) at ");
    ASSERT_EQ(spawns.size(), 2u) << out;
    const std::vector<std::smatch> dragon =
        line_matches(out, "frame 120: dragon " + spawns[0][1].str() + " phase 1 mode 1 target ([0-9]+) at " + kPoint +
                         " speed " + kNum + "\n");
    ASSERT_EQ(dragon.size(), 1u) << out;
    EXPECT_GT(std::stoi(dragon[0][1]), 0);
    EXPECT_EQ(line_matches(out, "frame 61: invisibility of " + spawns[1][1].str() + " on \\(cooldown 0\\)\n").size(), 1u)
        << out;

    std::map<int, long> soil;
    for (const std::smatch& m : line_matches(out, "frame ([0-9]+): soil ([0-9]+) sand [0-9]+ "))
        soil[std::stoi(m[1])] = std::stol(m[2]);
    ASSERT_TRUE(soil.count(30) && soil.count(50) && soil.count(120)) << out;
    EXPECT_GT(soil.at(30), 0);
    for (const auto& [frame, count] : soil) {
        if (frame < 50) continue;
        EXPECT_EQ(count, 0) << "frame " << frame;
    }
}

}  // namespace

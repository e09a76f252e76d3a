// The demo's creatures in the built program as run.sh runs it: the slime and
// the bat hunt the player along their paths and the bat bites it, the grazer
// eats its soil mound, the kick lands, and the scavenger picks up the test
// pebble and throws it at the player it hunts; without the creature AI nothing
// of that happens and the slime stays put.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();
const std::string kNum = "-?[0-9]+(?:\\.[0-9]+)?";

ProgramRun run_demo(const fs::path& home, int frames, const std::vector<std::string>& extra) {
    std::vector<std::string> env = display_environment(home);
    for (const std::string& v : run_sh_environment()) env.push_back(v);
    env.push_back("KR_LISTFILE=kr_slime");
    env.push_back("KR_LISTFILE_EVERY=30");
    for (const std::string& v : extra) env.push_back(v);
    return run_program({kProgram.string(), kArchive, "--frames", std::to_string(frames)}, env, home);
}

constexpr double kPlayerStartX = 256;

// The x of the hunting slime (of the listed kr_slime entities the one that starts nearest the player; the
// hexed slime is listed too) in the list line of each listed frame.
std::map<int, double> slime_x(const std::string& out) {
    std::map<int, std::map<int, double>> by_entity;
    for (const std::smatch& m :
         line_matches(out, "frame ([0-9]+): kr_slime entity ([0-9]+) at \\((" + kNum + "), " + kNum + "\\)\n"))
        by_entity[std::stoi(m[2])][std::stoi(m[1])] = std::stod(m[3]);
    const std::map<int, double>* nearest = nullptr;
    for (const auto& [entity, xs] : by_entity)
        if (xs.count(0) && (!nearest || std::fabs(xs.at(0) - kPlayerStartX) <
                                            std::fabs(nearest->at(0) - kPlayerStartX)))
            nearest = &xs;
    return nearest ? *nearest : std::map<int, double>{};
}

// The path lines of a hunter of the file hunting the player: "ai E (file) at (X, Y) state 18 prey 0 path K
// nodes" with K at least 1.
size_t hunts_on_a_path(const std::string& out, const std::string& file) {
    size_t n = 0;
    for (const std::smatch& m : line_matches(out, "frame [0-9]+: ai [0-9]+ \\(data/entities/animals/" + file +
                                                 "\\) at \\(" + kNum + ", " + kNum +
                                                 "\\) state 18 prey 0 path ([0-9]+) nodes"))
        n += std::stoi(m[1]) >= 1;
    return n;
}


TEST(CreatureHuntRun, TheHuntersBiteTheGrazerEatsTheKickLandsAndTheScavengerThrows) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder home("kr_hunt_run");
    const std::vector<std::string> hunt{
        "KR_AILOG=1", "KR_KICKAT=20",
        "KR_TESTSPAWN=data/entities/animals/kr_scavenger.xml,data/entities/items/kr_pebble.xml"};
    const ProgramRun r = run_demo(home.path(), 130, hunt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string& out = r.out;

    EXPECT_GE(hunts_on_a_path(out, "kr_slime.xml"), 1u) << out;
    EXPECT_GE(hunts_on_a_path(out, "kr_bat.xml"), 1u) << out;
    const std::map<int, double> xs = slime_x(out);
    ASSERT_TRUE(xs.count(0) && xs.count(90)) << out;
    EXPECT_LE(std::fabs(xs.at(90) - kPlayerStartX), std::fabs(xs.at(0) - kPlayerStartX) - 10) << out;
    EXPECT_FALSE(line_matches(out, "frame [0-9]+: ai [0-9]+ melee hits slot 0 for " + kNum + "\n").empty()) << out;
    const std::vector<std::smatch> hp =
        line_matches(out, "frame 120: player \\(" + kNum + ", " + kNum + "\\) hp (" + kNum + "),");
    ASSERT_EQ(hp.size(), 1u) << out;
    EXPECT_LT(std::stod(hp[0][1]), 4.0);

    EXPECT_FALSE(line_matches(out, "frame [0-9]+: ai [0-9]+ eats soil \\([0-9]+ cells near\\)\n").empty()) << out;
    EXPECT_EQ(line_matches(out, "frame [0-9]+: kick at \\(" + kNum + ", " + kNum + "\\) aim \\(" + kNum + ", " + kNum +
                               "\\): [0-9]+ entities\n")
                  .size(),
              1u);
    EXPECT_EQ(line_matches(out, "frame 38: kick at ").size(), 1u) << out;

    const std::vector<std::smatch> picks =
        line_matches(out, "frame ([0-9]+): npc ([0-9]+) \\(data/entities/animals/kr_scavenger\\.xml\\) picks up ([0-9]+) "
                     "\\(data/entities/items/kr_pebble\\.xml\\)\n");
    ASSERT_EQ(picks.size(), 1u) << out;
    const int picked = std::stoi(picks[0][1]);
    EXPECT_GE(picked, 60);
    EXPECT_LE(picked, 63);
    const std::vector<std::smatch> throws =
        line_matches(out, "frame ([0-9]+): npc " + picks[0][2].str() + " throws " + picks[0][3].str() + "\n");
    ASSERT_EQ(throws.size(), 1u) << out;
    EXPECT_GE(std::stoi(throws[0][1]), picked + 61);

    const ProgramRun again = run_demo(home.path(), 130, hunt);
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_FALSE(end_of_run_line(out).empty());
    EXPECT_EQ(end_of_run_line(out), end_of_run_line(again.out));
}

TEST(CreatureHuntRun, WithoutTheCreatureAiTheSlimeStaysPut) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder home("kr_hunt_run_noai");
    const ProgramRun r = run_demo(home.path(), 60, {"KR_NOAI=1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find(": ai "), std::string::npos) << r.out;
    const std::map<int, double> xs = slime_x(r.out);
    ASSERT_TRUE(xs.count(0) && xs.count(60)) << r.out;
    EXPECT_LE(std::fabs(xs.at(60) - xs.at(0)), 0.5);
}

}  // namespace

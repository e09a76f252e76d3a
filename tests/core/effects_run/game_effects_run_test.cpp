// Game effects in a run of the program: the hall's hexed slime is a sheep
// until its hex runs out, a script turns the player into a sheep for a while,
// the blinking bat jumps about, and the test hit on the ledge's slime bleeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

ProgramRun game_effects_run() {
    const kr::test::ScratchFolder scratch("kr_game_effects_run");
    const fs::path script = scratch.path() / "polymorph.lua";
    std::ofstream(script) << "LoadGameEffectEntityTo(EntityGetWithTag(\"player_unit\")[1], "
                             "\"data/entities/misc/effect_polymorph.xml\")\n";
    std::vector<std::string> env = display_environment(scratch.path());
    env.insert(env.end(),
               {"KR_SCRIPTLOG=1", "KR_LUA=" + script.string(), "KR_LUAFRAME=20",
                "KR_TESTHIT=30:0.5:data/entities/animals/kr_slime.xml", "KR_MATCOUNT=30", "KR_MATCOUNT_MATS=blood"});
    return run_program({kProgram.string(), kArchive, "--frames", "150"}, env, scratch.path());
}

size_t matches(const std::string& out, const std::string& pattern) {
    const std::regex re(pattern);
    return size_t(std::distance(std::sregex_iterator(out.begin(), out.end(), re), std::sregex_iterator()));
}

std::string state_line(const std::string& out) {
    std::smatch m;
    return std::regex_search(out, m, std::regex("cells [0-9a-f]+ entities [0-9a-f]+ projectiles [0-9a-f]+"))
               ? m[0].str()
               : std::string();
}

TEST(EffectsRun, ThePolymorphedComeBackTheBatBlinksAndTheHitBleeds) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const ProgramRun run = game_effects_run();
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string& out = run.out;

    // The hexed slime and its sheep, each way once.
    const std::string hexed =
        "\npolymorph \\(POLYMORPH\\): entity (\\d+) data/entities/animals/kr_slime_hexed\\.xml -> "
        "(\\d+) data/entities/animals/sheep\\.xml at \\(-?\\d+, -?\\d+\\)\n";
    ASSERT_EQ(matches(out, hexed), 1u) << out;
    std::smatch m;
    std::regex_search(out, m, std::regex(hexed));
    const std::string slime = m[1], sheep = m[2];
    EXPECT_EQ(matches(out, "\npolymorph ends: " + sheep + " -> " + slime + " back at \\(-?\\d+, -?\\d+\\)\n"), 1u)
        << out;

    // The player and its body, each way once.
    EXPECT_EQ(matches(out,
                      "\nplayer polymorph: \\d+ -> \\d+ data/entities/animals/sheep_(fly|bat)\\.xml "
                      "\\(slot \\d+\\)\n"),
              1u)
        << out;
    EXPECT_EQ(matches(out,
                      "\nplayer polymorph ends: back to \\d+ at \\(-?\\d+, -?\\d+\\), hp \\d+\\.\\d\\d / "
                      "\\d+\\.\\d\\d\n"),
              1u)
        << out;

    EXPECT_GE(matches(out,
                      "\nteleport \\(UNSTABLE_TELEPORTATION\\): entity \\d+ \\(-?\\d+, -?\\d+\\) -> "
                      "\\(-?\\d+, -?\\d+\\)\n"),
              1u)
        << out;

    // No blood before the hit, some after it.
    EXPECT_EQ(matches(out, "\nframe 30: blood 0 burning \\d+\n"), 1u) << out;
    bool bled = false;
    const std::regex later("\nframe (\\d+): blood (\\d+) burning \\d+\n");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), later); it != std::sregex_iterator(); ++it)
        bled = bled || (std::stoi((*it)[1]) > 30 && std::stoi((*it)[2]) >= 1);
    EXPECT_TRUE(bled) << out;
    EXPECT_EQ(out.find("\nlua:"), std::string::npos) << out;

    const ProgramRun again = game_effects_run();
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_FALSE(state_line(out).empty()) << out;
    EXPECT_EQ(state_line(out), state_line(again.out));
}

}  // namespace

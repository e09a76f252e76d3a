// The demo's bodies of entities in a whole run: the nailed sign with its weight, the water barrel, the stone
// block that falls through the middle dummy and hurts it, the stone's body probe, the joint count, and a slime
// that is shot dead and leaves a corpse of three parts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

// The run length is fixed at 120 because the checks below look for lines of frame 120; a shorter
// run would never print them.
ProgramRun run_with(const char* name, std::vector<std::string> switches) {
    const kr::test::ScratchFolder scratch(name);
    std::vector<std::string> env = display_environment(scratch.path());
    env.insert(env.end(), switches.begin(), switches.end());
    return run_program({kProgram.string(), kArchive, "--frames", "120"}, env, scratch.path());
}

// A default-built iterator marks the end, so the distance is the number of matches that don't
// overlap, and 0 if there are none.
size_t count_of(const std::string& text, const std::regex& line) {
    return size_t(std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator()));
}

TEST(EntityBodiesRun, SignBarrelStoneAndTheirLines) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const ProgramRun r = run_with("kr_entity_bodies", {"KR_BODYLOG=10", "KR_BODYALL=1", "KR_PHYSHITLOG=1",
                                                       "KR_HPLOG=dummy_target", "KR_JOINTCOUNT=1", "KR_LUAPRINT=1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string& out = r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        out, m, std::regex("rigid slot (\\d+) body \\d+: data/entities/props/kr_hanging_sign.xml at \\(")))
        << out;
    // The weight is looked up as the slot right after the sign's, so the loop below relies on the
    // two bodies getting neighbouring slots.
    const int sign = std::stoi(m[1]);
    EXPECT_TRUE(std::regex_search(out, std::regex("rigid slot \\d+ body \\d+: data/entities/props/kr_water_barrel.xml")));
    // The nailed board and its weight stay where they hang.
    for (const int slot : {sign, sign + 1}) {
        std::map<int, double> y;
        // The text " at " right after the number keeps slot 1 from also matching slot 12.
        const std::regex pose("frame (\\d+) body \\d+ slot " + std::to_string(slot) + " at \\([-0-9.]+, ([-0-9.]+)\\)");
        for (auto it = std::sregex_iterator(out.begin(), out.end(), pose); it != std::sregex_iterator(); ++it)
            y[std::stoi((*it)[1])] = std::stod((*it)[2]);
        // Both ends of the period must be logged: y.at(10) below would throw without frame 10, and
        // without frame 120 the board could go unwatched at the end.
        ASSERT_TRUE(y.count(10) && y.count(120)) << slot;
        for (const auto& [frame, at] : y) {
            // Poses before frame 10 are left out, as frame 10 is the reference that later ones may
            // differ from by 2 cells at most.
            if (frame >= 10) {
                EXPECT_LE(std::abs(at - y.at(10)), 2.0) << slot << " at frame " << frame;
            }
        }
    }
    // The first digit must be 1 to 9, so a hit of 0.4 hp does not count, while one of 12.5 does.
    EXPECT_TRUE(std::regex_search(
        out, std::regex("frame \\d+: physics hit on slot \\d+: [1-9][0-9.]* hp \\(x [0-9.]+\\) by entity \\d+, v \\(")))
        << out;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("frame 120: data/entities/props/dummy_target.xml hp ([0-9.]+)\n")));
    // Several dummies may print a line for this frame, and it is enough that one was hurt. The
    // start value is far above any expected hp, so the first match replaces it.
    double lowest = 1e9;
    const std::regex hp("frame 120: data/entities/props/dummy_target.xml hp ([0-9.]+)\n");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), hp); it != std::sregex_iterator(); ++it)
        lowest = std::min(lowest, std::stod((*it)[1]));
    EXPECT_LT(lowest, 1200);
    // Asking for exactly one match catches both a probe that never reports and one that reports
    // again.
    EXPECT_EQ(count_of(out, std::regex("kr_body_probe: ids 1, box 1, aabb 16 x 16, damping 0 0, gravity 1\n")), 1u)
        << out;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("frame 120: \\d+ bodies, (\\d+) joint ends\n")));
    EXPECT_GE(std::stoi(m[1]), 2);
    // An allocation failure may be printed without changing the exit code, so the output is
    // searched for it.
    EXPECT_EQ(out.find("allocation failed"), std::string::npos);
}

TEST(EntityBodiesRun, ASlimeShotDeadLeavesACorpseOfThreeParts) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const ProgramRun r = run_with("kr_slime_corpse", {"KR_TESTSPAWN=data/entities/animals/kr_slime.xml",
                                                      "KR_TESTHIT=70:1000", "KR_BLOODDBG=1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The pattern contains the part count, so a corpse with another number of parts gives 0
    // matches, and a second corpse of three gives 2.
    EXPECT_EQ(count_of(r.out, std::regex("corpse of slot \\d+: 3 parts\n")), 1u) << r.out;
}

}  // namespace

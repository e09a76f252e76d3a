// The demo run as run.sh runs it with the arm's and the hands' logs: the
// arm at the player's right_arm_root hotspot, the cape at its cape_root, no
// NPC holding an item, the held wand's mana bar in the final picture, and two
// runs with one state line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"
#include "data/image.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

struct HeldRun {
    ProgramRun run;
    std::string state;
    kr::Image picture;
};

// Runs 60 frames and collects the last state line and the screenshot. If the program prints no
// such line, the state stays empty, which the caller has to check before comparing two runs.
HeldRun run_held(const fs::path& scratch, const std::string& name) {
    std::vector<std::string> env = display_environment(scratch);
    for (const std::string& v : run_sh_environment()) env.push_back(v);
    env.push_back("KR_ARMLOG=1");
    env.push_back("KR_HANDLOG=1");
    HeldRun r;
    r.run = run_program({kProgram.string(), kArchive, "--frames", "60", "--shot", (scratch / name).string()}, env,
                        scratch);
    std::smatch m;
    if (std::regex_search(r.run.out, m, std::regex("end of run: [^\n]*"))) r.state = m[0];
    const std::string png = slurp(scratch / name);
    kr::decode_png(reinterpret_cast<const uint8_t*>(png.data()), png.size(), r.picture);
    return r;
}

long count(const std::string& text, const std::regex& line) {
    // A default-made iterator marks the end, so the distance is the number of matches that do not
    // overlap. The iterator refers to the regex, and a temporary passed by the caller lives until
    // this call returns.
    return std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator());
}

TEST(HeldItems, TheDemoRunHoldsTheWandWithItsArmAndCape) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch_folder("kr_held_run");
    const HeldRun a = run_held(scratch_folder.path(), "held.png");
    ASSERT_EQ(a.run.exit_code, 0) << a.run.err;
    const std::string& out = a.run.out;
    EXPECT_GE(count(out, std::regex("arm root [+-][0-9]+\\.[0-9] [+-][0-9]+\\.[0-9] pivot -?[0-9]+ -?[0-9]+ hand "
                                    "-?[0-9]+ -?[0-9]+ size 5x3 facing 1\n")),
              3)
        << out;
    EXPECT_EQ(out.find("arm off:"), std::string::npos) << out;
    EXPECT_GE(count(out, std::regex("cape: pid 1 init 1 children [0-9]+ hotspot 1 \\(-?[0-9.]+, -?[0-9.]+\\)\n")), 2)
        << out;
    EXPECT_NE(out.find("frame 10: npc hands 0 (hold 0)\n"), std::string::npos) << out;
    // This has to stop the test on a wrong width, because the index below assumes rows of 1280
    // pixels: column 1102 of row 88 is pixel 88 * 1280 + 1102 = 113742. The mask then drops alpha,
    // so only the colour is compared.
    ASSERT_EQ(a.picture.width, 1280);
    const uint32_t mana = kr::rgba_to_argb(a.picture.pixels[size_t(88) * 1280 + 1102]) & 0xFFFFFFu;
    EXPECT_EQ(mana, 0x42A8E2u) << "the held wand's mana bar";

    // The second run shares the scratch folder but writes another picture, so it cannot be
    // mistaken for the first one's.
    const HeldRun b = run_held(scratch_folder.path(), "again.png");
    ASSERT_EQ(b.run.exit_code, 0) << b.run.err;
    // Two missing state lines would compare equal, so the first must be known to exist.
    EXPECT_FALSE(a.state.empty());
    EXPECT_EQ(a.state, b.state);
}

}  // namespace

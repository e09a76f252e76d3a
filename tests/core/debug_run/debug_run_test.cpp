// Whole runs of the demo game at 1280 x 720 (UI scale 2): the hosts' stub
// list without a Gui name, run.sh's cast with castprobe's debug mode and the
// wand KR_MAKERTEST makes, the KR_CHEATTEST session, and a click on the demo
// GUI's button while debug mode is still off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"
#include "data/image.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();
constexpr uint32_t kBanner = 0xFFC040u, kTitle = 0xFF7FE5u;

struct DemoRun {
    ProgramRun run;
    kr::Image picture;
};

DemoRun run_demo(const fs::path& scratch, int frames, const std::vector<std::string>& extra,
                 const std::string& shot = {}) {
    std::vector<std::string> env = display_environment(scratch);
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<std::string> argv = {kProgram.string(), kArchive, "--frames", std::to_string(frames)};
    if (!shot.empty()) argv.insert(argv.end(), {"--shot", (scratch / shot).string()});
    DemoRun r;
    r.run = run_program(argv, env, scratch);
    if (!shot.empty()) {
        const std::string png = slurp(scratch / shot);
        kr::decode_png(reinterpret_cast<const uint8_t*>(png.data()), png.size(), r.picture);
    }
    return r;
}

// The pixels of the colour in the rows [y0, y1) and the columns [x0, x1).
size_t pixels_in(const kr::Image& im, uint32_t colour, int x0, int x1, int y0, int y1) {
    size_t n = 0;
    for (int y = std::max(0, y0); y < std::min(im.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(im.width, x1); ++x)
            n += (kr::rgba_to_argb(im.pixels[size_t(y) * size_t(im.width) + size_t(x)]) & 0xFFFFFFu) == colour;
    return n;
}

TEST(DebugRun, TheHostsStubListHoldsOnlyTheGunNames) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch("kr_debug_run_stubs");
    const DemoRun r = run_demo(scratch.path(), 2, {"KR_STUBLIST=1"});
    ASSERT_EQ(r.run.exit_code, 0) << r.run.err;
    EXPECT_EQ(count_of(r.run.out, "stub: "), 17u) << r.run.out;
    EXPECT_EQ(count_of(r.run.out, "stub: Gui"), 0u) << r.run.out;
}

// Castprobe turns debug mode on at frame 10; run.sh's KR_MAKERTEST makes a
// wand of its spark and ember at frame 30 in place of the empty test wand, so
// the frame-30 cast is still the starter wand's spark, and the made wand is
// placed in the inventory a few frames later.
TEST(DebugRun, RunShCastMakesItsWandAndShowsTheBannerAndTheGui) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_FALSE(run_sh_default("KR_MAKERTEST").empty());
    const kr::test::ScratchFolder scratch("kr_debug_run_cast");
    std::vector<std::string> env = run_sh_environment();
    env.insert(env.end(), {"KR_SHOTLOG=1", "KR_INVLOG=1"});
    const DemoRun r = run_demo(scratch.path(), 60, env, "a.png");
    ASSERT_EQ(r.run.exit_code, 0) << r.run.err;
    const std::string& out = r.run.out;
    EXPECT_EQ(count_of(out, "debug mode on\n"), 1u) << out;
    EXPECT_EQ(count_of(out, "frame 30: cast 1 projectile(s), mana 115, played: KR_SPARK\n"), 1u) << out;
    EXPECT_EQ(out.find("test wand"), std::string::npos) << out;
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(out, m,
                          std::regex("frame ([0-9]+): item [0-9]+ \\(data/entities/items/wand_level_03\\.xml\\) "
                                     "placed \\[KR_SPARK slot 0\\] \\[KR_EMBER slot 1\\]\n")))
        << out;
    EXPECT_GE(std::stoi(m[1]), 35);
    EXPECT_LE(std::stoi(m[1]), 39);
    ASSERT_EQ(r.picture.width, 1280);
    EXPECT_GT(pixels_in(r.picture, kBanner, 0, 1280, 720 - 40, 720), 0u);
    EXPECT_GT(pixels_in(r.picture, kTitle, 640, 1280, 0, 360), 0u);
}

// The scripted session: debug mode at 28, the test wand with its deck and the
// spell panel at 30, the typed filter, a click on the first spell at 40 that
// spawns its card, Esc, the perk count, and the test wand picked up and held.
TEST(DebugRun, TheCheatTestSessionMakesATestWandAndSpawnsACard) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch("kr_debug_run_cheat");
    const DemoRun r = run_demo(scratch.path(), 60,
                               {"KR_CHEATTEST=spark", "KR_CHEATPICK=2", "KR_TESTDECK=KR_SPARK,KR_EMBER",
                                "KR_LISTFILE=custom_cards/action.xml", "KR_LISTFILE_EVERY=50"});
    ASSERT_EQ(r.run.exit_code, 0) << r.run.err;
    const std::string& out = r.run.out;
    EXPECT_EQ(count_of(out, "debug mode on\n"), 1u) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("test wand [0-9]+ at \\(-?[0-9]+, -?[0-9]+\\)\n"))) << out;
    EXPECT_EQ(count_of(out, "debug perk effects: 1\n"), 1u) << out;
    EXPECT_EQ(count_of(out, "test wand: capacity 25, per cast 25, shuffle 0, mana 100000, regen 100000, cards 2\n"), 1u)
        << out;
    EXPECT_EQ(count_of(out, "frame 50: custom_cards/action.xml entity"),
              count_of(out, "frame 0: custom_cards/action.xml entity") + 3)
        << out;
    EXPECT_EQ(out.find("spell spawn:"), std::string::npos) << out;
    EXPECT_EQ(out.find("debug perk E"), std::string::npos) << out;
}

TEST(DebugRun, TheDemoGuisButtonIsClickedWhileDebugModeIsOff) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch("kr_debug_run_gui");
    // The script's print reaches standard output through KR_LUAPRINT, under its prefix.
    const DemoRun r = run_demo(scratch.path(), 26,
                               {"KR_CHEATTEST=x", "KR_MOUSE=1044:124", "KR_CLICKAT=20", "KR_LUAPRINT=1"}, "g.png");
    ASSERT_EQ(r.run.exit_code, 0) << r.run.err;
    EXPECT_EQ(count_of(r.run.out, "kr_gui: button clicked at frame 20\n"), 1u) << r.run.out;
    EXPECT_EQ(count_of(r.run.out, "kr_gui: button clicked"), 1u) << r.run.out;
    ASSERT_EQ(r.picture.width, 1280);
    EXPECT_EQ(pixels_in(r.picture, kBanner, 0, 1280, 0, 720), 0u);
}

}  // namespace

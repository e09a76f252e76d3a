// The demo run as run.sh runs it, with the creatures left unsteered so the
// player's health stays full, and with the font log: the damage font's line,
// the HUD's health and jetpack bars and the help hint in the final picture at
// 1280 x 720 (UI scale 2), and two runs with one state line and one picture.
// With the collider overlay and a physics dump at frame 5 (which turns the
// debug view on) the picture holds the debug lines and the falling crate's
// cross, which the plain HUD never shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"
#include "data/image.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

struct HudRun {
    ProgramRun run;
    std::string state;
    kr::Image picture;
};

HudRun run_demo(const fs::path& scratch, const std::string& name, int frames = 60,
               const std::vector<std::string>& extra = {"KR_FONTLOG=1"}) {
    std::vector<std::string> env = display_environment(scratch);
    for (const std::string& v : run_sh_environment()) env.push_back(v);
    env.push_back("KR_NOAI=1");
    env.insert(env.end(), extra.begin(), extra.end());
    HudRun r;
    r.run = run_program(
        {kProgram.string(), kArchive, "--frames", std::to_string(frames), "--shot", (scratch / name).string()}, env,
        scratch);
    std::smatch m;
    if (std::regex_search(r.run.out, m, std::regex("end of run: [^\n]*"))) r.state = m[0];
    const std::string png = slurp(scratch / name);
    kr::decode_png(reinterpret_cast<const uint8_t*>(png.data()), png.size(), r.picture);
    return r;
}

// 0xRRGGBB of a pixel of the decoded picture.
uint32_t rgb(const kr::Image& im, int x, int y) {
    return kr::rgba_to_argb(im.pixels[size_t(y) * size_t(im.width) + size_t(x)]) & 0xFFFFFFu;
}

size_t pixels_of(const kr::Image& im, uint32_t colour) {
    size_t n = 0;
    for (uint32_t p : im.pixels) n += (kr::rgba_to_argb(p) & 0xFFFFFFu) == colour;
    return n;
}

constexpr uint32_t kDebugText = 0xA0FFA0u, kAwakeBody = 0x60FF60u;

TEST(HudRun, DemoRunShowsTheHud) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch_folder("kr_hud_run");
    const HudRun a = run_demo(scratch_folder.path(), "hud.png");
    ASSERT_EQ(a.run.exit_code, 0) << a.run.err;
    const std::regex font_line("font_damage: texture [0-9]+x[0-9]+, 19 glyphs\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(a.run.out.begin(), a.run.out.end(), font_line), std::sregex_iterator()),
              1)
        << a.run.out;
    ASSERT_EQ(a.picture.width, 1280);
    ASSERT_EQ(a.picture.height, 720);
    const kr::Image& im = a.picture;
    EXPECT_EQ(rgb(im, 1140, 50), 0x87BF1Cu);  // the full health bar
    EXPECT_EQ(rgb(im, 1098, 50), 0x794738u);  // its frame
    EXPECT_EQ(rgb(im, 1102, 70), 0xFFAA40u);  // the jetpack's fuel
    bool hint = false;
    for (int y = 690; y < 720; ++y)
        for (int x = 1120; x < 1280; ++x) hint = hint || rgb(im, x, y) == 0xBEBEC8u;
    EXPECT_TRUE(hint) << "no \"F1 help\" at the bottom right";

    const HudRun b = run_demo(scratch_folder.path(), "again.png");
    ASSERT_EQ(b.run.exit_code, 0) << b.run.err;
    EXPECT_FALSE(a.state.empty());
    EXPECT_EQ(a.state, b.state);
    EXPECT_TRUE(a.picture.pixels == b.picture.pixels) << "two runs drew different pictures";
    EXPECT_EQ(pixels_of(im, kDebugText), 0u);
    EXPECT_EQ(pixels_of(im, kAwakeBody), 0u);
}

TEST(HudRun, PhysicsDumpShowsTheColliderOverlay) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch_folder("kr_hud_run_colliders");
    const HudRun r = run_demo(scratch_folder.path(), "dbg.png", 30, {"KR_COLLIDERS=1", "KR_RIGID_DUMP_AT=5"});
    ASSERT_EQ(r.run.exit_code, 0) << r.run.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.run.out, m, std::regex("physics dump saved: ([^\n]*/debug/rigid_[0-9]+_f5)\n")))
        << r.run.out;
    fs::remove_all(m[1].str());  // the dump goes beside the program
    ASSERT_EQ(r.picture.width, 1280);
    EXPECT_GT(pixels_of(r.picture, kDebugText), 0u) << "no debug lines";
    EXPECT_GT(pixels_of(r.picture, kAwakeBody), 0u) << "no cross of an awake body";
}

}  // namespace

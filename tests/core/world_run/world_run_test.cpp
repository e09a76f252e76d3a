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

// The view starts around the demo player's spawn point, (256, 760); the
// first frame generates the window from the start region.
TEST(EngineRunWorld, ThirtyFramesShowTheGeneratedWorld) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch_folder("kr_world_run");
    const fs::path& scratch = scratch_folder.path();
    const ProgramRun r = run_program({kProgram.string(), kArchive, "--frames", "30", "--shot", "world.png"},
                                     display_environment(scratch), scratch);
    ASSERT_EQ(r.exit_code, 0) << r.err;

    const std::string out = r.out;
    EXPECT_TRUE(std::regex_search(out, std::regex("world: \\w+ area \\(-?\\d+,-?\\d+\\)-\\(-?\\d+,-?\\d+\\), wang "
                                                  "\\d+x\\d+, origin \\(-?\\d+,-?\\d+\\), view \\(-256,472\\)\n")))
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("pixel scenes applied: [1-9]\\d*\n"))) << out;
    EXPECT_NE(out.find("ran 31 frames at simulation speed x1 in "), std::string::npos) << out;
    EXPECT_NE(out.find("wrote world.png\n"), std::string::npos) << out;

    // Terrain and open sky both fill a good part of the picture.
    const std::string png = slurp(scratch / "world.png");
    kr::Image img;
    ASSERT_TRUE(kr::decode_png(reinterpret_cast<const uint8_t*>(png.data()), png.size(), img));
    size_t dark = 0, sky = 0;
    for (uint32_t px : img.pixels) {
        const uint32_t r8 = px & 0xFF, g8 = (px >> 8) & 0xFF, b8 = (px >> 16) & 0xFF;
        if (r8 + g8 + b8 < 150)
            ++dark;
        else if (b8 > r8 + 60)
            ++sky;
    }
    EXPECT_GT(dark, img.pixels.size() / 20) << "no terrain in the picture";
    EXPECT_GT(sky, img.pixels.size() / 20) << "no sky in the picture";
}

// KR_FREECAM drives the view through the world: from frame 2 on, ten
// ticks of 16 cells right and 8 up, each a scroll of the cell window.
TEST(EngineRunWorld, FreeCameraScheduleScrollsTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch_folder("kr_world_cam");
    const fs::path& scratch = scratch_folder.path();
    std::vector<std::string> env = display_environment(scratch);
    env.push_back("KR_FREECAM=2:16:-8:10");
    const ProgramRun r =
        run_program({kProgram.string(), kArchive, "--frames", "16", "--shot", "moved.png"}, env, scratch);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("world: .*, view \\((-?\\d+),(-?\\d+)\\)\n"))) << r.out;
    const int x0 = std::stoi(m[1]), y0 = std::stoi(m[2]);
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("end of run: frame 16 view (-?\\d+) (-?\\d+) "))) << r.out;
    EXPECT_EQ(std::stoi(m[1]), x0 + 160) << m[0];
    // Until the schedule takes the camera, it follows the player settling on the ground.
    EXPECT_NEAR(std::stoi(m[2]), y0 - 80, 4) << m[0];
    EXPECT_NE(r.out.find("wrote moved.png\n"), std::string::npos) << r.out;
}

}  // namespace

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

// The demo game has no player file, so the view starts at the start area's
// wang centre; the first frame generates the window from the start region.
TEST(EngineRunWorld, ThirtyFramesShowTheGeneratedWorld) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const fs::path scratch = fs::temp_directory_path() / ("kr_world_run_" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const ProgramRun r = run_program({kProgram.string(), kArchive, "--frames", "30", "--shot", "world.png"},
                                     display_environment(scratch), scratch);
    ASSERT_EQ(r.exit_code, 0) << r.err;

    std::smatch m;
    const std::string out = r.out;
    ASSERT_TRUE(
        std::regex_search(out, m,
                          std::regex("world: (\\w+) area \\((-?\\d+),(-?\\d+)\\)-\\((-?\\d+),(-?\\d+)\\), wang "
                                     "(\\d+)x(\\d+), origin \\((-?\\d+),(-?\\d+)\\), view \\((-?\\d+),(-?\\d+)\\)\n")))
        << out;
    // The view is the wang map's centre less half the window.
    const int wang_w = std::stoi(m[6]), wang_h = std::stoi(m[7]);
    EXPECT_EQ(std::stoi(m[10]), wang_w * 5 + std::stoi(m[8]) - 512) << m[0];
    EXPECT_EQ(std::stoi(m[11]), wang_h * 5 + std::stoi(m[9]) - 288) << m[0];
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
    fs::remove_all(scratch);
}

// KR_FREECAM drives the view through the world: from frame 2 on, ten
// ticks of 16 cells right and 8 up, each a scroll of the cell window.
TEST(EngineRunWorld, FreeCameraScheduleScrollsTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const fs::path scratch = fs::temp_directory_path() / ("kr_world_cam_" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    std::vector<std::string> env = display_environment(scratch);
    env.push_back("KR_FREECAM=2:16:-8:10");
    const ProgramRun r =
        run_program({kProgram.string(), kArchive, "--frames", "16", "--shot", "moved.png"}, env, scratch);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("world: .*, view \\((-?\\d+),(-?\\d+)\\)\n"))) << r.out;
    const int x0 = std::stoi(m[1]), y0 = std::stoi(m[2]);
    const std::string end =
        "end of run: frame 16 view " + std::to_string(x0 + 160) + " " + std::to_string(y0 - 80) + " ";
    EXPECT_NE(r.out.find(end), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("wrote moved.png\n"), std::string::npos) << r.out;
    fs::remove_all(scratch);
}

}  // namespace

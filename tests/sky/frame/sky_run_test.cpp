#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "../../core/program_run.h"
#include "data/image.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

ProgramRun run_frames(const std::string& frames, const std::vector<std::string>& switches,
                      const std::vector<std::string>& extra_args = {}) {
    const kr::test::ScratchFolder scratch("kr_sky_run");
    std::vector<std::string> env = display_environment(scratch.path());
    env.insert(env.end(), switches.begin(), switches.end());
    std::vector<std::string> argv = {kProgram.string(), kArchive, "--frames", frames};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    return run_program(argv, env, scratch.path());
}

// The mean of R, G and B over the run's final picture.
double mean_brightness(const fs::path& png) {
    const std::string bytes = slurp(png);
    kr::Image image;
    if (!kr::decode_png(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image)) return -1;
    double sum = 0;
    for (const uint32_t p : image.pixels) sum += double(p & 0xFF) + double((p >> 8) & 0xFF) + double((p >> 16) & 0xFF);
    return image.pixels.empty() ? -1 : sum / (3.0 * double(image.pixels.size()));
}

// 31 ticks of 0.0015 / 60 days each, unless KR_TOD holds the time.
TEST(WeatherRun, TheStateLineShowsTheStoredTimeOfDay) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const ProgramRun running = run_frames("30", {});
    ASSERT_EQ(running.exit_code, 0) << running.err;
    EXPECT_TRUE(std::regex_search(running.out, std::regex("end of run: frame 30 view -?\\d+ -?\\d+ tod 0.000775 ")))
        << running.out;
    const ProgramRun held = run_frames("30", {"KR_TOD=0.5"});
    ASSERT_EQ(held.exit_code, 0) << held.err;
    EXPECT_TRUE(std::regex_search(held.out, std::regex("end of run: frame 30 view -?\\d+ -?\\d+ tod 0.500000 ")))
        << held.out;
}

// The day's colours reach the picture: midnight is not noon.
TEST(WeatherRun, TheTimeOfDayChangesThePicture) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder pictures("kr_sky_pictures");
    double brightness[2];
    const char* times[2] = {"KR_TOD=0", "KR_TOD=0.5"};
    for (int k = 0; k < 2; ++k) {
        const fs::path shot = pictures.path() / ("tod" + std::to_string(k) + ".png");
        const ProgramRun r = run_frames("10", {times[k]}, {"--shot", shot.string()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        brightness[k] = mean_brightness(shot);
        ASSERT_GT(brightness[k], 0) << times[k] << ": no picture";
    }
    EXPECT_GT(std::abs(brightness[0] - brightness[1]), 0.02 * std::max(brightness[0], brightness[1]))
        << brightness[0] << " at 0, " << brightness[1] << " at 0.5";
}

// Ticks 1 and 61 print the grid: its origin, then 11 rows of 18 exposures.
TEST(SkyExposureRun, TheGridSwitchPrintsElevenRowsOfEighteen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const ProgramRun r = run_frames("62", {"KR_SKYGRID=1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::regex grid("sky grid at blocks \\((-?\\d+), (-?\\d+)\\):\n((?: [01]\\.\\d\\d){18}\n){11}");
    const auto found = std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), grid), std::sregex_iterator());
    EXPECT_EQ(found, 2) << r.out;
    const ProgramRun open = run_frames("62", {"KR_SKYGRID=1", "KR_SKYOPEN=1"});
    ASSERT_EQ(open.exit_code, 0) << open.err;
    EXPECT_EQ(open.out.find("sky grid at blocks"), std::string::npos) << open.out;
}

// The default run's picture as run.sh takes it: the sky light shows no edge
// of the exposure grid's 64-cell blocks. At each column edge of the picture,
// the median over its rows of the brightness step between the pixels on
// either side: a block edge of flat exposures steps in most rows (4 to 45
// levels of 255 in the picture of flat blocks), while every other column
// edge of that picture stays under 1 level.
TEST(SkyExposureRun, TheDefaultPictureShowsNoBlockEdges) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder pictures("kr_sky_edges");
    const fs::path shot = pictures.path() / "castprobe.png";
    const ProgramRun r = run_frames("60", run_sh_environment(), {"--shot", shot.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string bytes = slurp(shot);
    kr::Image image;
    ASSERT_TRUE(kr::decode_png(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image));
    const auto brightness = [&](int x, int y) {
        const uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
        return (double(p & 0xFF) + double((p >> 8) & 0xFF) + double((p >> 16) & 0xFF)) / 3.0;
    };
    double worst = 0;
    int worst_x = 0;
    std::vector<double> steps(size_t(image.height));
    for (int x = 1; x < image.width; ++x) {
        for (int y = 0; y < image.height; ++y) steps[size_t(y)] = std::abs(brightness(x, y) - brightness(x - 1, y));
        std::nth_element(steps.begin(), steps.begin() + image.height / 2, steps.end());
        if (steps[size_t(image.height / 2)] > worst) {
            worst = steps[size_t(image.height / 2)];
            worst_x = x;
        }
    }
    EXPECT_LT(worst, 3.0) << "a step at x " << worst_x << " of the picture";
}

}  // namespace

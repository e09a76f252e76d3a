#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../program_run.h"
#include "data/image.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

struct Pose {
    double y = 0, vy = 0;
};

struct BodyRun {
    ProgramRun run;
    std::map<int, Pose> crate;  // by frame
    std::string state;          // the end-of-run state line
    std::string dump;           // the dump folder printed
    kr::Image picture;
};

BodyRun run_crate(const char* name) {
    const kr::test::ScratchFolder scratch_folder(name);
    const fs::path& scratch = scratch_folder.path();
    std::vector<std::string> env = display_environment(scratch);
    env.insert(env.end(), {"KR_BODYLOG=10", "KR_BODYALL=1", "KR_RIGID_DUMP_AT=30"});
    BodyRun r;
    r.run = run_program({kProgram.string(), kArchive, "--frames", "90", "--shot", "body.png"}, env, scratch);
    const std::regex pose(
        "frame (\\d+) body 0 slot \\d+ at \\(([-0-9.]+), ([-0-9.]+)\\) v \\(([-0-9.]+), ([-0-9.]+)\\)");
    for (auto it = std::sregex_iterator(r.run.out.begin(), r.run.out.end(), pose); it != std::sregex_iterator(); ++it)
        r.crate[std::stoi((*it)[1])] = {std::stod((*it)[3]), std::stod((*it)[5])};
    std::smatch m;
    if (std::regex_search(r.run.out, m, std::regex("end of run: [^\n]*"))) r.state = m[0];
    if (std::regex_search(r.run.out, m, std::regex("physics dump saved: ([^\n]*)\n"))) r.dump = m[1];
    const std::string png = slurp(scratch / "body.png");
    kr::decode_png(reinterpret_cast<const uint8_t*>(png.data()), png.size(), r.picture);
    return r;
}

// Opaque pixels of the crate's middle plank colour (0x909000 tinted by wood) in the lowest rows above the floor:
// counted as pixels whose red and green are close and clearly above the blue.
size_t crate_pixels_in_rows(const kr::Image& im, int y0, int y1) {
    size_t n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, im.height); ++y)
        for (int x = 0; x < im.width / 4; ++x) {
            const uint32_t px = im.pixels[size_t(y) * size_t(im.width) + size_t(x)];
            const int r = int(px & 0xFF), g = int(px >> 8 & 0xFF), b = int(px >> 16 & 0xFF);
            if (r > 90 && g > 50 && r > b + 50 && g > b + 20) ++n;
        }
    return n;
}

// The crate of the start spawns falls 40 cells onto the arena floor and comes
// to rest there; the dump of frame 30 lands beside the program; a second run
// ends on the same state.
TEST(EngineRunBodies, CrateFallsAndRestsOnTheFloor) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const BodyRun first = run_crate("kr_body_a");
    ASSERT_EQ(first.run.exit_code, 0) << first.run.err;
    for (const int frame : {10, 60, 80, 90}) ASSERT_TRUE(first.crate.count(frame)) << frame << "\n" << first.run.out;
    EXPECT_GE(first.crate.at(60).y - first.crate.at(10).y, 30);
    EXPECT_LE(std::abs(first.crate.at(90).y - first.crate.at(80).y), 0.5);
    for (const int frame : {80, 90}) EXPECT_LT(std::abs(first.crate.at(frame).vy), 0.05) << frame;
    // 6 cells above the floor at y 780: the crate's centre.
    EXPECT_NEAR(first.crate.at(90).y, 774, 1.5);

    // The picture scales the 1024 x 576 window to cover it, centred: the cells 768 to 780 of the view
    // whose top row is 468 hold the resting crate.
    ASSERT_GT(first.picture.height, 0);
    const double w = first.picture.width, h = first.picture.height;
    const double scale = std::max({w / 427.0, h / 242.0, w / 1024.0, h / 576.0}), crop_y = (576 * scale - h) / 2;
    const auto row = [&](int cell_y) { return int((cell_y - 468) * scale - crop_y); };
    EXPECT_GT(crate_pixels_in_rows(first.picture, row(768), row(780)), 20u);
    EXPECT_EQ(crate_pixels_in_rows(first.picture, row(700), row(760)), 0u);  // nothing of it left in the air

    ASSERT_FALSE(first.dump.empty()) << first.run.out;
    const fs::path dump = first.dump;
    EXPECT_EQ(dump.parent_path(), fs::absolute(fs::path(KR_TEST_BIN_DIR)) / "debug");
    EXPECT_TRUE(std::regex_match(dump.filename().string(), std::regex("rigid_\\d+_f30")));
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(dump)) files.insert(entry.path().filename().string());
    EXPECT_EQ(files,
              (std::set<std::string>{"context.txt", "poses.csv", "colliders.csv", "contacts.csv", "allocation.txt",
                                     "sprites.csv", "entities.csv", "cells.bin", "terrain_age.bin", "materials.csv"}));
    std::error_code ec;
    fs::remove_all(dump, ec);

    const BodyRun second = run_crate("kr_body_b");
    ASSERT_EQ(second.run.exit_code, 0) << second.run.err;
    EXPECT_FALSE(first.state.empty());
    EXPECT_EQ(second.state, first.state);
    fs::remove_all(second.dump, ec);
}

}  // namespace

/*
 * Runs the program twice for 50 frames, with and without clip recording, and compares what each
 * prints and leaves on disk. The recording run must save its ring as PNG frames, a sheet, a GIF
 * and a text file that agree on the frame count. The plain run must leave no clip, and both must
 * end in the same state.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "../../capture/gif/gif_test_files.h"
#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

// Both runs ask for the save at frame 40 and for the log, so KR_CLIP_ON is their only difference.
ProgramRun clip_run(const kr::test::ScratchFolder& scratch, bool clip_on) {
    std::vector<std::string> env = display_environment(scratch.path());
    env.insert(env.end(), {"KR_CLIPTEST=40", "KR_CLIP_LOG=1"});
    if (clip_on) env.push_back("KR_CLIP_ON=1");
    return run_program({kProgram.string(), kArchive, "--frames", "50"}, env, scratch.path());
}

std::string state_line(const std::string& out) {
    std::smatch m;
    return std::regex_search(out, m, std::regex("end of run: [^\n]*")) ? m[0].str() : std::string();
}

// The width and height of a PNG file's header.
std::pair<int, int> png_size(const fs::path& p) {
    const std::vector<uint8_t> b = gif_test::read_file(p);
    // The 8-byte signature, the chunk length and the chunk type put the big-endian width at 16 and
    // the height at 20, so 24 bytes are needed. A shorter file gives 0 x 0, which matches no
    // expected size.
    if (b.size() < 24) return {0, 0};
    const auto be = [&b](size_t at) { return int(b[at]) << 24 | int(b[at + 1]) << 16 | int(b[at + 2]) << 8 | b[at + 3]; };
    return {be(16), be(20)};
}

TEST(ClipRun, TheTestFrameSavesTheRingAndAPlainRunKeepsNoClip) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder with("kr_clip_run"), without("kr_clip_run");
    const ProgramRun run = clip_run(with, true);
    const ProgramRun plain = clip_run(without, false);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_EQ(plain.exit_code, 0) << plain.err;

    EXPECT_EQ(count_of(run.out, "frame 0: clip ring 0 frames, 0 MB\n"), 1u) << run.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, std::regex("saving the last ([0-9]+) frames to (clips/clip_[0-9]{8}_[0-9]{6})\n")))
        << run.out;
    const int n = std::atoi(m[1].str().c_str());
    const std::string folder = m[2].str();
    EXPECT_GE(n, 30);
    EXPECT_LE(n, 40);
    EXPECT_EQ(count_of(run.out, "saving the last "), 1u);
    EXPECT_EQ(count_of(run.out, "clip written: " + folder + " (" + std::to_string(n) + " frames)\n"), 1u) << run.out;

    const fs::path dir = with.path() / folder;
    std::ifstream info(dir / "info.txt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(info), {}};
    // One line for each frame and one more: 40 frames make 41 line ends.
    EXPECT_EQ(count_of(text, "\r\n"), size_t(n) + 1);
    EXPECT_EQ(png_size(dir / "f0000.png"), std::make_pair(1280, 720));
    // The name is built for a two-digit last index, which the range of n above ensures: 40 frames
    // end at f0039.png.
    EXPECT_EQ(png_size(dir / ("f00" + std::to_string(n - 1) + ".png")), std::make_pair(1280, 720));
    EXPECT_EQ(png_size(dir / "sheet.png"), std::make_pair(1920, 900));
    const gif_test::DecodedGif gif = gif_test::decode_gif(dir / "clip.gif");
    EXPECT_EQ(gif.errors, "");
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 360);
    EXPECT_TRUE(gif.global);
    // The GIF may hold fewer pictures than the ring, but not under half: 39 frames need at least
    // 19.
    EXPECT_GE(gif.frames.size(), size_t(n) / 2);

    for (const char* line : {"clip ring", "saving the last", "clip written", "clip not written"})
        EXPECT_EQ(count_of(plain.out, line), 0u) << line;
    EXPECT_FALSE(fs::exists(without.path() / "clips"));
    // Without this, two missing state lines would compare as equal below.
    EXPECT_FALSE(state_line(run.out).empty());
    EXPECT_EQ(state_line(plain.out), state_line(run.out));
}

}  // namespace

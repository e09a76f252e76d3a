/*
 * Tests how a snapshot of recorded frames becomes a folder of numbered PNGs, a sheet of
 * thumbnails, a GIF and a text listing. The planning tests use frames without pixels, since the
 * plan needs only their count, size and time; the writing tests build real compressed frames and
 * decode the results again. The last test goes through the recorder, whose writers run in the
 * background, so the printed lines are read after it is destroyed. Each test that touches the disk
 * works in its own scratch folder.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../scratch_folder.h"
#include "../gif/gif_test_files.h"
#include "capture/clip_folder.h"
#include "capture/gif_palette.h"
#include "capture/clip_recorder.h"
#include "clip_test_support.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "stb_image.h"

namespace fs = std::filesystem;

namespace {

using clip_test::make_frame;
using kr::ClipSnapshot;

// Frames that carry only their size and time, for the plan.
ClipSnapshot timed(size_t n, double span_ms, int w = 1280, int h = 720) {
    ClipSnapshot s;
    for (size_t i = 0; i < n; ++i) {
        auto f = std::make_shared<kr::ClipFrame>();
        f->width = w;
        f->height = h;
        // Times run evenly from 1000 to 1000 + span_ms: three frames over 100 ms get 1000, 1050
        // and 1100. A single frame has no interval, and the n > 1 test keeps it from dividing by
        // zero.
        f->info.ms = 1000 + (n > 1 ? span_ms * double(i) / double(n - 1) : 0);
        s.push_back(f);
    }
    return s;
}

// Four flat quadrants in blue-green-red-alpha bytes, so that the GIF's palette holds every colour exactly.
std::vector<uint8_t> quadrants(int w, int h, uint8_t shift) {
    std::vector<uint8_t> p(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // q numbers the quadrants 0 to 3, left to right and then top to bottom. With shift 20
            // the bottom right one (q = 3) gets blue 140, green 50 and red 90. The shifts used
            // here, up to 40, keep every sum below 256, so no colour wraps.
            const int q = (y >= h / 2) * 2 + (x >= w / 2);
            uint8_t* px = &p[(size_t(y) * w + x) * 4];
            px[0] = uint8_t(40 * q + shift);
            px[1] = uint8_t(200 - 50 * q);
            px[2] = uint8_t(shift * 3 + q * 10);
            px[3] = 255;
        }
    return p;
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ClipFolder, PlanPacesTheGifAndFillsTheSheet) {
    struct Case {
        const char* what;
        size_t frames;
        double span_ms;
        int gif_step;
        size_t gif_frames, thumbnails, thumb_every;
        int sheet_rows;
    };
    // The second row has frames about 8.3 ms apart, so the GIF takes every second one: 240 / 2 =
    // 120. The sheet holds at most 30 thumbnails in these cases, six to a row: 1200 frames give
    // one in 40 and five rows, while seven frames need a second row.
    const Case cases[] = {
        {"20 s at 60 per second", 1200, 19983, 1, 1200, 30, 40, 5},
        {"2 s at 120 per second", 240, 1992, 2, 120, 30, 8, 5},
        {"one frame", 1, 0, 1, 1, 1, 1, 1},
        {"seven thumbnails", 7, 100, 1, 7, 7, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const kr::ClipFolderPlan plan = kr::plan_clip_folder(timed(c.frames, c.span_ms));
        EXPECT_EQ(plan.gif_step, c.gif_step);
        EXPECT_EQ(plan.gif_frames.size(), c.gif_frames);
        ASSERT_EQ(plan.thumbnails.size(), c.thumbnails);
        for (size_t k = 0; k < plan.thumbnails.size(); ++k) EXPECT_EQ(plan.thumbnails[k], k * c.thumb_every);
        EXPECT_EQ(plan.gif_width, 640);
        EXPECT_EQ(plan.gif_height, 360);
        EXPECT_EQ(plan.cell_width, 320);
        EXPECT_EQ(plan.cell_height, 180);
        // Six cells of 320 across, even when a single thumbnail leaves five of them unused; only
        // the height follows the number of rows.
        EXPECT_EQ(plan.sheet_width, 1920);
        EXPECT_EQ(plan.sheet_height, 180 * c.sheet_rows);
    }
}

TEST(ClipFolder, FramesOfAnotherSizeStayOutOfTheGifAndTheSheet) {
    ClipSnapshot s = timed(3, 100, 64, 32);
    // The middle frame is swapped for a changed copy, so the other two still agree on 64 x 32. The
    // plan must keep their positions in the snapshot, 0 and 2, and not renumber them.
    auto other = std::make_shared<kr::ClipFrame>(*s[1]);
    other->width = 80;
    s[1] = other;
    const kr::ClipFolderPlan plan = kr::plan_clip_folder(s);
    EXPECT_EQ(plan.gif_frames, (std::vector<size_t>{0, 2}));
    EXPECT_EQ(plan.thumbnails, (std::vector<size_t>{0, 2}));
}

TEST(ClipFolder, InfoLinesGiveEachFramesCaptureData) {
    ClipSnapshot s = timed(3, 0, 8, 8);
    auto third = std::make_shared<kr::ClipFrame>(*s[2]);
    third->info.frame = 1234;
    // Times in the listing count from the first frame, so this one, stored as 1033.34, must print
    // as 33.3.
    third->info.ms = s[0]->info.ms + 33.34;
    third->info.view_x = 100;
    third->info.view_y = 200;
    third->info.player_x = 612.34;
    third->info.player_y = 980.56;
    s[2] = third;
    const std::string text = kr::clip_info_text(s);
    // The substring takes in the newline, so the "\r\n" ending is compared too. Without any
    // newline, npos + 1 wraps to 0 and the comparison fails on an empty string.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "frames: 3 (file index, game frame, ms since the first, view x y, player x y)\r\n");
    EXPECT_NE(text.find("0002  frame 1234  33.3 ms  view 100 200  player 612.3 980.6\r\n"), std::string::npos);
}

// Three 16 x 8 frames: the pictures, the sheet and the GIF decode to them.
TEST(ClipFolder, WritesPicturesSheetAndGifThatDecodeToTheFrames) {
    kr::test::ScratchFolder scratch("kr_clip_folder");
    const fs::path dir = scratch.path() / "clip";
    fs::create_directories(dir);
    const int w = 16, h = 8;
    ClipSnapshot s;
    std::vector<std::vector<uint8_t>> pixels;
    for (int i = 0; i < 3; ++i) {
        pixels.push_back(quadrants(w, h, uint8_t(i * 20)));
        kr::ClipFrameInfo info;
        info.frame = 10 + i;
        // GIF delays count hundredths of a second, so steps of 16.5 ms come out as the delay of 2
        // checked below.
        info.ms = 16.5 * i;
        s.push_back(make_frame(pixels.back(), w, h, info));
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(kr::write_clip_folder(s, dir.string()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "clip written: " + dir.string() + " (3 frames)\n");

    const std::string info = read_text(dir / "info.txt");
    // One heading line and one line for each of the three frames.
    EXPECT_EQ(std::count(info.begin(), info.end(), '\n'), 4);
    std::vector<std::vector<uint8_t>> halves;
    for (int i = 0; i < 3; ++i) {
        int pw = 0, ph = 0, n = 0;
        char name[16];
        std::snprintf(name, sizeof name, "f%04d.png", i);
        // Asking for 3 channels drops the alpha byte and gives red first, while the source pixels
        // have blue first. That is why byte 0 is compared with source byte 2, and byte 2 with
        // source byte 0.
        uint8_t* png = stbi_load((dir / name).c_str(), &pw, &ph, &n, 3);
        ASSERT_TRUE(png) << name;
        ASSERT_EQ(pw, w);
        ASSERT_EQ(ph, h);
        std::vector<uint8_t> rgb;
        kr::decompress_frame_rgb(*s[size_t(i)], rgb);
        for (size_t p = 0; p < size_t(w * h); ++p) {
            EXPECT_EQ(png[p * 3], pixels[size_t(i)][p * 4 + 2]);
            EXPECT_EQ(png[p * 3 + 2], pixels[size_t(i)][p * 4]);
        }
        EXPECT_EQ(std::vector<uint8_t>(png, png + w * h * 3), rgb);
        stbi_image_free(png);
        halves.emplace_back();
        // Kept for the GIF check below, which needs the half pictures of all three frames to
        // rebuild the shared palette.
        kr::halve_rgb(rgb.data(), w, h, halves.back());
    }
    int sw = 0, sh = 0, sn = 0;
    uint8_t* sheet = stbi_load((dir / "sheet.png").c_str(), &sw, &sh, &sn, 3);
    ASSERT_TRUE(sheet);
    // Cells are a quarter of the frame each way, 4 x 2 here, and three thumbnails fit in one row
    // of six.
    EXPECT_EQ(sw, 6 * 4);
    EXPECT_EQ(sh, 2);
    stbi_image_free(sheet);

    const gif_test::DecodedGif gif = gif_test::decode_gif(dir / "clip.gif");
    ASSERT_EQ(gif.errors, "");
    EXPECT_EQ(gif.width, 8);
    EXPECT_EQ(gif.height, 4);
    EXPECT_TRUE(gif.global);
    ASSERT_EQ(gif.frames.size(), 3u);
    // Each frame's indices are its half picture through the global palette's colour map.
    kr::GifPalette palette;
    // The palette depends on the pictures it is built from, so it gets the same three half
    // pictures, in frame order, that the GIF was made from.
    kr::build_global_palette(palette, halves, 8, 4);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(gif.frames[i].delay, 2);
        ASSERT_EQ(gif.frames[i].indices.size(), 32u);
        for (size_t p = 0; p < 32; ++p) {
            const uint8_t* c = &halves[i][p * 3];
            // The map has one entry for each colour cut to 5 bits a channel. The first quadrant of
            // frame 0 is red 0, green 200, blue 0, which looks up entry (200 >> 3) * 32 = 800.
            EXPECT_EQ(gif.frames[i].indices[p], palette.map[(c[0] >> 3) * 1024 + (c[1] >> 3) * 32 + (c[2] >> 3)]);
        }
    }
}

TEST(ClipFolder, AFrameThatDoesNotDecompressCountsAsAFailedFile) {
    kr::test::ScratchFolder scratch("kr_clip_folder");
    auto broken = std::make_shared<kr::ClipFrame>(*make_frame(quadrants(8, 8, 0), 8, 8));
    // One byte short, the data no longer has the length its header states, so the codec refuses
    // it. The frame still counts in the "1 frames" of the message.
    broken->data.resize(broken->data.size() - 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(kr::write_clip_folder({broken}, scratch.path().string()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "clip written: " + scratch.path().string() + " (1 frames, 1 files failed)\n");
}

TEST(ClipFolder, ANameTakenGetsTheNextFreeSuffix) {
    kr::test::ScratchFolder scratch("kr_clip_folder");
    const fs::path base = scratch.path() / "clips";
    std::string error;
    // The base folder does not exist yet, so the first call has to create it as well.
    EXPECT_EQ(kr::make_new_folder(base, "clip_x", error), base / "clip_x");
    EXPECT_EQ(kr::make_new_folder(base, "clip_x", error), base / "clip_x_2");
    // A plain file also takes a name: the next call must pass over "_3" and settle on "_4".
    std::ofstream(base / "clip_x_3") << "a file";
    EXPECT_EQ(kr::make_new_folder(base, "clip_x", error), base / "clip_x_4");
    EXPECT_EQ(error, "");
    EXPECT_TRUE(fs::is_directory(base / "clip_x_4"));
}

// Saves through the recorder: the writers finish when it is destroyed.
std::string saves(const fs::path& base, int frames, int saves_made, std::vector<std::string>& folders) {
    testing::internal::CaptureStdout();
    {
        // The recorder lives in its own block, so its destructor has run and all output is in
        // before the captured text is read.
        kr::ClipRecorder r(100);
        const auto pixels = quadrants(8, 8, 1);
        std::atomic<uint8_t> busy{1};
        for (int i = 0; i < frames; ++i) {
            busy = 1;
            r.submit_frame(pixels.data(), 8, 8, {}, &busy);
            // Waiting for each frame to be stored keeps the hand-over queue from filling up and
            // dropping one, and makes the later saves see exactly the requested number of frames.
            clip_test::wait_until([&] { return r.frame_count() == size_t(i + 1); });
        }
        for (int k = 0; k < saves_made; ++k) folders.push_back(r.save_clip_folder(base.string()));
    }
    return testing::internal::GetCapturedStdout();
}

TEST(ClipFolder, SavesMakeAFolderEachAndReportFailures) {
    kr::test::ScratchFolder scratch("kr_clip_folder");
    std::vector<std::string> folders;
    // With nothing recorded, the folder is still made and its name returned, but nothing is
    // written into it and no line is printed.
    EXPECT_EQ(saves(scratch.path() / "empty", 0, 1, folders), "");
    EXPECT_TRUE(fs::is_directory(folders[0]));
    EXPECT_TRUE(fs::is_empty(folders[0]));

    folders.clear();
    const std::string two = saves(scratch.path() / "clips", 2, 2, folders);
    ASSERT_EQ(folders.size(), 2u);
    // Within one second the second save takes "_2"; across a second boundary its own time.
    EXPECT_TRUE(folders[1] == folders[0] + "_2" || folders[1] > folders[0]) << folders[1];
    EXPECT_NE(two.find("clip written: " + folders[0] + " (2 frames)\n"), std::string::npos);
    EXPECT_NE(two.find("clip written: " + folders[1] + " (2 frames)\n"), std::string::npos);
    for (const std::string& f : folders) EXPECT_TRUE(fs::exists(fs::path(f) / "clip.gif")) << f;

    // A file in the place of the base folder makes it impossible to create anything below it.
    std::ofstream(scratch.path() / "plain") << "a file";
    folders.clear();
    const std::string refused = saves(scratch.path() / "plain", 1, 1, folders);
    // Finding the text at position 0 means the output starts with it. The reason after the colon
    // is left unchecked, since its wording comes from elsewhere.
    EXPECT_EQ(refused.rfind("clip not written: " + folders[0] + ": ", 0), 0u) << refused;
}

}  // namespace

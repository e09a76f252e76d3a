/*
 * Checks the writing of a gif from a finished job, from the choice of palette samples and the
 * scaling of pixels to the bytes on disk. Most tests build a GifExportJob by hand and call
 * write_gif directly, so it runs on the test's own thread and its results can be read as soon as
 * it returns. They then look at the printed line, the editor's status fields and the file, both as
 * raw bytes and decoded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../scratch_folder.h"
#include "../gif/gif_test_files.h"
#include "capture/gif_export.h"
#include "editor_test_support.h"

namespace fs = std::filesystem;

namespace {

// The text of the file's KRPUMETA extension, its sub-blocks joined.
std::string meta_text(const std::vector<uint8_t>& gif, size_t* at = nullptr) {
    const std::string bytes(gif.begin(), gif.end());
    const size_t id = bytes.find("KRPUMETA");
    if (id == std::string::npos) return {};
    // Three bytes stand before the identifier: the extension introducer, its label and the length
    // 11. The position reported is thus where the extension starts.
    if (at) *at = id - 3;
    std::string text;
    // The identifier block is 11 bytes long, the 8 searched for and 3 more. After it each
    // sub-block is a length byte followed by that many bytes, and a length of 0 ends the chain.
    for (size_t p = id + 11; p < gif.size() && gif[p] != 0; p += gif[p] + 1u)
        text.append(bytes, p + 1, gif[p]);
    return text;
}

// A job over the editor's frames 0 .. n - 1 with the given delays.
kr::GifExportJob job_of(const editor_test::Frames& frames, const std::vector<int32_t>& delays, int w, int h,
                        const fs::path& path) {
    kr::GifExportJob job;
    // The delays set the number of frames, so there must be at least as many frames as delays.
    for (size_t i = 0; i < delays.size(); ++i) {
        job.frames.push_back(frames[i]);
        job.frame_list.emplace_back(int32_t(i), delays[i]);
    }
    job.width = w;
    job.height = h;
    job.path = path.string();
    return job;
}

// The editor is declared after the folder and so is destroyed first, while the folder still
// exists.
class GifExportJob : public ::testing::Test {
protected:
    kr::test::ScratchFolder scratch{"kr_gif_export"};
    kr::ClipEditor editor;
};

// Samples lie n / 8 apart, rounded down: 100 / 8 = 12 gives nine of them, from 0 to 96, and 10 / 8
// = 1 takes every frame.
TEST_F(GifExportJob, GlobalPaletteSamples) {
    EXPECT_EQ(kr::gif_palette_samples(10), (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(kr::gif_palette_samples(16), (std::vector<size_t>{0, 2, 4, 6, 8, 10, 12, 14}));
    EXPECT_EQ(kr::gif_palette_samples(100), (std::vector<size_t>{0, 12, 24, 36, 48, 60, 72, 84, 96}));
}

// The same 240 x 240 crop is halved, where each output pixel is the truncated mean of 2 x 2 source
// pixels, and doubled.
TEST_F(GifExportJob, BoxFilterDownAndUp) {
    const int w = 300, h = 260;
    const std::vector<uint8_t> px = clip_test::patterned(w, h, 4);
    const kr::ClipCrop crop{30, 10, 240, 240};
    std::vector<uint8_t> down, up;
    kr::downscale_to_rgb(px.data(), w, crop, 120, 120, down);
    kr::downscale_to_rgb(px.data(), w, crop, 480, 480, up);
    ASSERT_EQ(down.size(), 120u * 120 * 3);
    ASSERT_EQ(up.size(), 480u * 480 * 3);
    auto src = [&](int x, int y, int byte) { return unsigned(px[(size_t(y) * w + x) * 4 + byte]); };
    for (auto [k, j] : {std::pair{0, 0}, {7, 100}, {119, 119}}) {
        // The top left source pixel of the 2 x 2 block behind output pixel (k, j), counted from
        // the crop's corner (30, 10). For the doubled picture x / 2 + 15 is 30 + k: with k = 7, x
        // = 44 and the source column is 37.
        const int x = 30 + 2 * k, y = 10 + 2 * j;
        for (int c = 0; c < 3; ++c) {
            // The output is red, green, blue, while the source stores blue first.
            const int byte = 2 - c;
            const unsigned sum = src(x, y, byte) + src(x + 1, y, byte) + src(x, y + 1, byte) + src(x + 1, y + 1, byte);
            EXPECT_EQ(down[(size_t(j) * 120 + k) * 3 + c], sum / 4);
            // Each source pixel covers 2 x 2 output pixels.
            for (int d = 0; d < 4; ++d)
                EXPECT_EQ(up[(size_t(2 * j + d / 2) * 480 + 2 * k + d % 2) * 3 + c], src(x / 2 + 15, y / 2 + 5, byte));
        }
    }
}

TEST_F(GifExportJob, WritesTheGifWithItsMetadataAndStatus) {
    const editor_test::Frames frames = editor_test::frames(3, 40, 30);
    editor.open(frames);
    // Set as it would be during an export; write_gif has to clear it when done.
    editor.saving = true;
    const fs::path path = scratch.path() / "a.gif";
    testing::internal::CaptureStdout();
    editor.write_gif(job_of(frames, {2, 2, 3}, 20, 15, path));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<uint8_t> gif = gif_test::read_file(path);
    EXPECT_NE(out.find("gif written: " + path.string() + " (3 frames, 20x15, " + std::to_string(gif.size()) +
                       " bytes)\n"),
              std::string::npos)
        << out;
    size_t at = 0;
    const std::string meta = meta_text(gif, &at);
    // The 6-byte header and the 7-byte screen descriptor come first, so 13 means that no colour
    // table lies between them and the extension.
    EXPECT_EQ(at, 13u);  // a palette per frame: no global table
    // The delays add up to 2 + 2 + 3 = 7 hundredths of a second, which is 70 ms.
    EXPECT_NE(meta.find("\"duration_ms\":70"), std::string::npos) << meta;
    EXPECT_NE(meta.find("\"frames\":3"), std::string::npos) << meta;
    EXPECT_FALSE(editor.saving);
    {
        std::lock_guard lock(editor.status_mutex);
        EXPECT_EQ(editor.status_text, kr::gif_saved_status(path.string(), gif.size()));
    }
    // Bytes of the file for each output pixel over all frames, the figure the editor's size
    // estimate works from.
    EXPECT_DOUBLE_EQ(editor.bytes_per_pixel.load(), double(gif.size()) / (20.0 * 15 * 3));
    const gif_test::DecodedGif decoded = gif_test::decode_gif(path);
    EXPECT_EQ(decoded.errors, "");
    ASSERT_EQ(decoded.frames.size(), 3u);
    EXPECT_EQ(decoded.frames[2].delay, 3);
    EXPECT_TRUE(decoded.frames[0].local);
}

// A frame that does not decompress keeps its place in the gif and its delay, and is drawn black
// instead of ending the export.
TEST_F(GifExportJob, GlobalModeWritesABrokenFrameBlack) {
    // A flat frame and a broken one: the palette holds their two colours exactly.
    editor_test::Frames frames = {clip_test::make_frame(std::vector<uint8_t>(40 * 30 * 4, 200), 40, 30),
                                  editor_test::broken(40, 30)};
    editor.open(frames);
    editor.set_palette_mode(true, 0);
    const fs::path path = scratch.path() / "g.gif";
    testing::internal::CaptureStdout();
    editor.write_gif(job_of(frames, {2, 2}, 40, 30, path));
    testing::internal::GetCapturedStdout();
    const std::vector<uint8_t> gif = gif_test::read_file(path);
    size_t at = 0;
    meta_text(gif, &at);
    EXPECT_EQ(at, 781u);  // after the header, the screen and the 768-byte global table
    const gif_test::DecodedGif decoded = gif_test::decode_gif(path);
    ASSERT_EQ(decoded.frames.size(), 2u);
    EXPECT_TRUE(decoded.global);
    const std::vector<uint8_t>& black = decoded.frames[1].indices;
    ASSERT_EQ(black.size(), 40u * 30);
    // Which palette entry is black is left open, so the index is looked up in the global table,
    // which starts at byte 13 with three bytes a colour. The three are combined with OR, which
    // gives 0 only if all of them are 0.
    for (uint8_t index : black) {
        ASSERT_EQ(index, black[0]);
        ASSERT_EQ(gif[13 + 3 * index] | gif[14 + 3 * index] | gif[15 + 3 * index], 0);
    }
}

// The parent folder does not exist and write_gif does not create it. The failure has to reach both
// the output and the status, clear saving so that another export can start, and leave the size
// estimate unset.
TEST_F(GifExportJob, AFolderThatCannotBeWritten) {
    const editor_test::Frames frames = editor_test::frames(2);
    editor.open(frames);
    const fs::path path = scratch.path() / "missing" / "x.gif";
    editor.saving = true;
    testing::internal::CaptureStdout();
    editor.write_gif(job_of(frames, {2, 2}, 8, 6, path));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "could not write " + path.string() + "\n");
    std::lock_guard lock(editor.status_mutex);
    EXPECT_EQ(editor.status_text, "could not write " + path.string());
    EXPECT_FALSE(editor.saving);
    EXPECT_EQ(editor.bytes_per_pixel.load(), 0);
}

// A megabyte here is 1024 * 1024 bytes: 3145728 / 1048576 = 3.
TEST_F(GifExportJob, SavedStatusInMegabytes) {
    const std::string s = kr::gif_saved_status("clips/x.gif", 3145728);
    EXPECT_EQ(s, "saved clips/x.gif (3.00 MB)");
}

}  // namespace

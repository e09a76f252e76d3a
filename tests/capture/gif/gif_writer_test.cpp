/*
 * Checks the animated GIF writer by producing small files and examining them in two ways: as raw
 * bytes at fixed offsets, and through a decoder that returns the palette indices, delay and
 * palette kind of each frame. A writer is driven in a fixed order: open, then write_frame per
 * picture, then finish, and a file is read back only after finish. The palette comes either from
 * open, which makes it global to the file, or from each write_frame call, which makes it local to
 * that frame. Colours are chosen so that the expected index of a pixel can be worked out by hand.
 */
#include "capture/gif_writer.h"

#include "gif_test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using gif_test::decode_gif;
using gif_test::read_file;

// A palette whose colours are multiples of 4, so each lies in its own 6-bit cell.
kr::GifPalette spaced_palette(int count) {
    // Red alone tells the entries apart for counts up to 64; entry 64 would wrap to the colour of
    // entry 0. Entry 3, for instance, is (12, 132, 44).
    kr::GifPalette p;
    p.count = count;
    for (int i = 0; i < count; ++i) {
        p.colours[3 * i] = uint8_t((i * 4) & 0xFC);
        p.colours[3 * i + 1] = uint8_t((i * 44) & 0xFC);
        p.colours[3 * i + 2] = uint8_t((i * 100) & 0xFC);
    }
    return p;
}

// Expands indices to the RGB bytes write_frame takes. Every index must be below the count of the
// palette, or the lookup picks up an entry that was never set.
std::vector<uint8_t> rgb_of_indices(const kr::GifPalette& p, const std::vector<uint8_t>& indices) {
    std::vector<uint8_t> rgb;
    for (uint8_t i : indices) rgb.insert(rgb.end(), p.colours.begin() + 3 * i, p.colours.begin() + 3 * i + 3);
    return rgb;
}

// The seed fixes the sequence, so a failing frame can be reproduced. The count must lie in 1 to
// 256: zero would divide by zero, and larger values would not fit a byte.
std::vector<uint8_t> random_indices(size_t n, int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& x : v) x = uint8_t(rng() % unsigned(count));
    return v;
}

// The length is passed separately because the expected bytes may contain zeros, where strlen would
// stop. The size test comes first so that a short file gives false instead of a read past its end.
bool has_at(const std::vector<uint8_t>& bytes, size_t at, const char* text, size_t n) {
    return bytes.size() >= at + n && std::memcmp(bytes.data() + at, text, n) == 0;
}

}  // namespace

TEST(GifWriter, LocalPalettesRoundTripThroughDecoder) {
    const auto dir = gif_test::scratch_dir("local");
    const int w = 97, h = 61;  // noise over 256 colours forces several table clears per frame
    const auto palette = spaced_palette(64);
    // Two noise frames and one flat frame cover both poorly and highly compressible input.
    const std::vector<std::vector<uint8_t>> frames = {random_indices(w * h, 64, 1), random_indices(w * h, 64, 2),
                                                      std::vector<uint8_t>(w * h, 5)};
    // 0 and 65535 are the ends of the range of the 16-bit delay field.
    const int delays[] = {3, 65535, 0};

    kr::GifWriter writer;
    ASSERT_TRUE(writer.open((dir / "a.gif").string(), w, h, nullptr));
    // With dither strength 0 and one colour per cell, the mapping back to indices is exact, so the
    // decoded indices can be compared directly with the input.
    for (size_t i = 0; i < frames.size(); ++i)
        writer.write_frame(rgb_of_indices(palette, frames[i]).data(), delays[i], &palette, 0);
    const uint64_t size = writer.finish();

    const auto bytes = read_file(dir / "a.gif");
    EXPECT_EQ(size, bytes.size());
    ASSERT_GT(bytes.size(), 32u);
    EXPECT_TRUE(has_at(bytes, 0, "GIF89a", 6));
    EXPECT_EQ(bytes[6] | bytes[7] << 8, w);
    // The top bit is clear because open got no palette, so no global colour table follows. The
    // loop extension therefore starts right at 13, after the 6-byte signature and the 7-byte
    // screen descriptor.
    EXPECT_EQ(bytes[10], 0x70);
    EXPECT_TRUE(has_at(bytes, 13, "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19));
    EXPECT_EQ(bytes.back(), 0x3B);

    const auto gif = decode_gif(dir / "a.gif");
    ASSERT_EQ(gif.errors, "");
    EXPECT_FALSE(gif.global);
    EXPECT_EQ(gif.extensions, std::vector<std::string>{"NETSCAPE2.0"});
    ASSERT_EQ(gif.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(gif.frames[i].delay, delays[i]);
        EXPECT_TRUE(gif.frames[i].local);
        EXPECT_EQ(gif.frames[i].indices, frames[i]) << "frame " << i;
    }
    EXPECT_TRUE(gif.trailer);
}

// Global mode looks pixels up in the palette's prebuilt map, so the decoded indices must equal the
// map entries for pure noise input.
TEST(GifWriter, GlobalPaletteUsesItsMap) {
    const auto dir = gif_test::scratch_dir("global");
    const int w = 40, h = 30;
    std::vector<std::vector<uint8_t>> frames;
    for (unsigned f = 0; f < 2; ++f) {
        std::mt19937 rng(f);
        std::vector<uint8_t> rgb(w * h * 3);
        for (auto& c : rgb) c = uint8_t(rng());
        frames.push_back(rgb);
    }
    kr::GifPalette palette;
    kr::build_global_palette(palette, frames, w, h);

    kr::GifWriter writer;
    ASSERT_TRUE(writer.open((dir / "g.gif").string(), w, h, &palette));
    for (const auto& f : frames) writer.write_frame(f.data(), 4, nullptr, 9);  // dither ignored here
    EXPECT_GT(writer.finish(), 0u);

    const auto bytes = read_file(dir / "g.gif");
    // 0xF7 sets the global table flag and a size field of 7, meaning 256 entries. The table always
    // takes 768 bytes, so the next block starts at 13 + 768 = 781 and unused entries are zero.
    EXPECT_EQ(bytes[10], 0xF7);
    EXPECT_TRUE(std::equal(bytes.begin() + 13, bytes.begin() + 13 + palette.count * 3, palette.colours.begin()));
    for (size_t i = 13 + palette.count * 3; i < 781; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_TRUE(has_at(bytes, 781, "\x21\xFF\x0BNETSCAPE2.0", 14));
    EXPECT_EQ(bytes.back(), 0x3B);

    const auto gif = decode_gif(dir / "g.gif");
    ASSERT_EQ(gif.errors, "");
    ASSERT_EQ(gif.frames.size(), 2u);
    for (size_t f = 0; f < 2; ++f) {
        EXPECT_FALSE(gif.frames[f].local);
        EXPECT_EQ(gif.frames[f].delay, 4);
        ASSERT_EQ(gif.frames[f].indices.size(), size_t(w * h));
        for (int i = 0; i < w * h; ++i) {
            const uint8_t* p = frames[f].data() + 3 * i;
            // The map has 32 steps per channel, ordered red, green, blue. A pixel (8, 16, 255)
            // falls into 1 * 1024 + 2 * 32 + 31 = 1119.
            ASSERT_EQ(gif.frames[f].indices[i], palette.map[(p[0] >> 3) * 1024 + (p[1] >> 3) * 32 + (p[2] >> 3)]);
        }
    }
}

// Grey 128 between palette greys 124 (index 0) and 131 (index 1): an offset of
// -1 moves a pixel into the 6-bit cell of 127, which is nearer 124.
TEST(GifWriter, OrderedDitherFollowsBayerMatrix) {
    const auto dir = gif_test::scratch_dir("dither");
    kr::GifPalette palette;
    palette.count = 2;
    for (int c = 0; c < 3; ++c) palette.colours[c] = 124, palette.colours[3 + c] = 131;
    const std::vector<uint8_t> rgb(8 * 4 * 3, 128);

    kr::GifWriter writer;
    ASSERT_TRUE(writer.open((dir / "d.gif").string(), 8, 4, nullptr));
    writer.write_frame(rgb.data(), 1, &palette, 4);
    // Strength 0 leaves 128 as it is: 3 away from 131 and 4 away from 124, so the whole second
    // frame is index 1.
    writer.write_frame(rgb.data(), 1, &palette, 0);
    ASSERT_GT(writer.finish(), 0u);

    const auto gif = decode_gif(dir / "d.gif");
    ASSERT_EQ(gif.frames.size(), 2u);
    // Of the 32 pixels, the 8 with even x and even y drop to index 0 in the dithered frame.
    std::vector<uint8_t> expected(32, 1);
    for (int y = 0; y < 4; y += 2)
        for (int x = 0; x < 8; x += 2) expected[y * 8 + x] = 0;  // Bayer entries 0..3
    EXPECT_EQ(gif.frames[0].indices, expected);
    EXPECT_EQ(gif.frames[1].indices, std::vector<uint8_t>(32, 1));
}

// The index found for the first pixel of a 6-bit cell is reused for later pixels of that cell in
// the same frame, so the result depends on pixel order.
TEST(GifWriter, FirstPixelOfCellDecidesItsIndex) {
    const auto dir = gif_test::scratch_dir("cells");
    kr::GifPalette palette;
    palette.count = 2;
    palette.colours = {};
    for (int c = 0; c < 3; ++c) palette.colours[c] = 0, palette.colours[3 + c] = 2;
    // 0 is nearer index 0 and 3 nearer index 1, but both fall into cell 0.
    const std::vector<uint8_t> rgb = {0, 0, 0, 3, 3, 3, 3, 3, 3, 0, 0, 0};
    kr::GifWriter writer;
    ASSERT_TRUE(writer.open((dir / "c.gif").string(), 2, 1, nullptr));
    writer.write_frame(rgb.data(), 1, &palette, 0);
    // Skipping 6 bytes starts at the third pixel, giving the order 3, 0 instead of 0, 3.
    writer.write_frame(rgb.data() + 6, 1, &palette, 0);
    ASSERT_GT(writer.finish(), 0u);
    const auto gif = decode_gif(dir / "c.gif");
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[0].indices, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(gif.frames[1].indices, (std::vector<uint8_t>{1, 1}));  // the cache is fresh for each frame
}

TEST(GifWriter, ShortPaletteIsPaddedAndFrameWithoutPaletteSkipped) {
    const auto dir = gif_test::scratch_dir("pad");
    const auto palette = spaced_palette(3);
    const std::vector<uint8_t> rgb(4 * 3, 0);
    kr::GifWriter writer;
    ASSERT_TRUE(writer.open((dir / "p.gif").string(), 2, 2, nullptr));
    writer.write_frame(rgb.data(), 1, nullptr, 0);  // no palette at all
    writer.write_frame(rgb.data(), 1, &palette, 0);
    ASSERT_GT(writer.finish(), 0u);
    const auto bytes = read_file(dir / "p.gif");
    // Screen header, loop extension, graphic control extension and image descriptor precede the
    // first local table. The sum holds only if the skipped frame left no bytes behind.
    const size_t table = 13 + 19 + 8 + 10;
    ASSERT_GT(bytes.size(), table + 768);
    // The last descriptor byte flags a local table of 256 entries, although the palette has 3. Its
    // colours fill 9 bytes and the rest is zero.
    EXPECT_EQ(bytes[table - 1], 0x87);
    for (size_t i = table + 9; i < table + 768; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(decode_gif(dir / "p.gif").frames.size(), 1u);
}

// open does not create missing parent folders. After it fails, write_frame and finish may still be
// called: they do nothing and return 0 bytes respectively.
TEST(GifWriter, UncreatableFileWritesNothing) {
    const auto dir = gif_test::scratch_dir("missing");
    const auto palette = spaced_palette(2);
    const std::vector<uint8_t> rgb(3, 0);
    kr::GifWriter writer;
    EXPECT_FALSE(writer.open((dir / "no" / "such" / "x.gif").string(), 1, 1, &palette));
    EXPECT_EQ(writer.file, nullptr);
    writer.write_frame(rgb.data(), 1, nullptr, 0);
    EXPECT_EQ(writer.finish(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

// /dev/full can be opened, but writes to it fail for lack of space, so the failure has to show up
// in the result of finish.
TEST(GifWriter, ShortWriteMakesFinishFail) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const auto palette = spaced_palette(2);
    const std::vector<uint8_t> rgb(3 * 64 * 64, 0);
    kr::GifWriter writer;
    ASSERT_TRUE(writer.open("/dev/full", 64, 64, &palette));
    writer.write_frame(rgb.data(), 1, nullptr, 0);
    EXPECT_EQ(writer.finish(), 0u);
    // The count includes bytes that never reached the device. Header, global table and loop
    // extension make 13 + 768 + 19 = 800, so a larger value shows that the frame was counted too.
    EXPECT_GT(writer.bytes_written, 800u);
}

/*
 * Checks how a palette picture from an archive is copied into a table of 32-bit colours. Each case
 * goes through run, which packs the files, fills a table with a marker value and lets
 * load_fire_palette write over it. Entries that still hold the marker afterwards show what the
 * loader left alone. The cases cover pictures smaller than the palette, both row orders of
 * bitmaps, truncated pixel data, and files that are missing or broken.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/startup/fire_palette.h"
#include "data/fixtures/scratch_archive.h"
#include "matgfx/bmp_encoder.h"
#include "matgfx/png_encoder.h"

namespace kr {
namespace {

// Its alpha byte is 0xDE, so it can't be mistaken for a loaded colour, whose alpha is expected to
// be 0xFF.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// Column c of row r lands at offset + c + cols * r. With the defaults and an 8 x 6 palette that is
// entries 2 to 49, which leaves marked entries on both sides to reveal a write out of range.
std::vector<uint32_t> run(const std::vector<WakFile>& files, const std::string& path, int cols, int rows,
                          size_t offset = 2, size_t table_size = 60) {
    test::ScratchArchive archive(files);
    std::vector<uint32_t> table(table_size, kUntouched);
    load_fire_palette(archive.wak(), table, path, cols, rows, offset);
    return table;
}

std::vector<uint8_t> le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

TEST(PaletteLoad, PngFillsOnlyThePictureCorner) {
    std::vector<uint32_t> px(16);
    // Pixel 5, for example, is stored as 0x20050505 and must come out as 0xFF050505: the colour is
    // kept and the alpha replaced.
    for (uint32_t i = 0; i < 16; ++i) px[i] = 0x10000000u * (i % 3) | i * 0x010101u;  // alpha varies
    const auto table = run({{"data/p.png", encode_png_argb(4, 4, px)}}, "data/p.png", 8, 6);
    int written = 0;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c) {
            // The row step is the palette's 8 columns, not the picture's 4, so picture pixel 4
            // (row 1, column 0) belongs in entry 10.
            const uint32_t v = table[size_t(2 + c + 8 * r)];
            if (r < 4 && c < 4) {
                EXPECT_EQ(v, 0xFF000000u | uint32_t(r * 4 + c) * 0x010101u) << r << "," << c;
                ++written;
            } else {
                EXPECT_EQ(v, kUntouched) << r << "," << c;
            }
        }
    EXPECT_EQ(written, 16);
    EXPECT_EQ(table[0], kUntouched);
    EXPECT_EQ(table[50], kUntouched);
}

TEST(PaletteLoad, BottomUpAndTopDownBitmapsReadTheSame) {
    // 3 x 2 at 24 bits: 9 bytes of pixels and 3 of padding per row.
    const std::vector<uint32_t> px = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};
    const std::vector<uint8_t> bottom_up = encode_bmp24(3, 2, px);
    ASSERT_EQ(bottom_up.size(), 54u + 2 * 12);
    const auto a = run({{"data/a.bmp", bottom_up}}, "data/a.bmp", 6, 6);
    const auto b = run({{"data/b.bmp", encode_bmp24(3, 2, px, true)}}, "data/b.bmp", 6, 6);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[2 + 0], 0xFF112233u);
    EXPECT_EQ(a[2 + 2], 0xFF778899u);
    // Entry 8 starts the second palette row. If the rows were read upside down, 0xAABBCC would
    // turn up in entry 2 instead.
    EXPECT_EQ(a[2 + 6 + 0], 0xFFAABBCCu);
    EXPECT_EQ(a[2 + 6 + 2], 0xFF010203u);
    EXPECT_EQ(a[2 + 3], kUntouched);
    EXPECT_EQ(a[2 + 12], kUntouched);
}

TEST(PaletteLoad, BitmapPixelsBeyondTheDataAreBlack) {
    // A header claiming 2 x 2 at 24 bits with only the first stored row (the bottom one) present.
    std::vector<uint8_t> bmp = {'B', 'M'};
    // After the two letters these six words fill bytes 2 to 25: among them the pixel offset 54 at
    // byte 10, the width at 18 and the height at 22. A positive height means the bottom row is
    // stored first.
    for (uint32_t v : {0u, 0u, 54u, 40u, 2u, 2u}) {
        auto w = le32(v);
        bmp.insert(bmp.end(), w.begin(), w.end());
    }
    bmp.resize(54, 0);
    bmp[28] = 24;
    // Bytes are stored blue, green, red, so 03 02 01 reads as 0x010203. The second pixel has two
    // of its three bytes and must turn black as a whole, not keep the part that is there.
    bmp.insert(bmp.end(), {0x03, 0x02, 0x01, 0x06, 0x05});  // one whole pixel, one cut short
    const auto t = run({{"data/l.bmp", bmp}}, "data/l.bmp", 2, 2, 0);
    EXPECT_EQ(t[0], 0xFF000000u);  // top row: not in the data
    EXPECT_EQ(t[1], 0xFF000000u);
    EXPECT_EQ(t[2], 0xFF010203u);  // bottom row, first pixel
    EXPECT_EQ(t[3], 0xFF000000u);  // its second pixel lies past the end

    // A height of -2^31 gives no rows.
    bmp[22] = 0, bmp[23] = 0, bmp[24] = 0, bmp[25] = 0x80;
    // This height is negative, as in a top-down bitmap, but its positive counterpart doesn't fit
    // in a signed 32-bit integer, so negating it can't yield a row count. The table has to stay as
    // it was.
    const auto none = run({{"data/l.bmp", bmp}}, "data/l.bmp", 2, 2, 0);
    EXPECT_EQ(none, std::vector<uint32_t>(60, kUntouched));
}

TEST(PaletteLoad, MissingOrUnreadableFilesAreReported) {
    testing::internal::CaptureStdout();
    const auto missing = run({}, "data/materials_gfx/colors_fire.png", 8, 6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fire palette data/materials_gfx/colors_fire.png missing\n");
    EXPECT_EQ(missing, std::vector<uint32_t>(60, kUntouched));

    auto png = encode_png_argb(2, 2, {1, 2, 3, 4});
    // The closing IEND chunk of a PNG takes 12 bytes, so cutting 20 also damages the chunk before
    // it. The file is still found, which is why the message says unreadable and not missing.
    png.resize(png.size() - 20);
    testing::internal::CaptureStdout();
    const auto broken = run({{"data/x.png", png}}, "data/x.png", 8, 6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fire palette data/x.png unreadable\n");
    EXPECT_EQ(broken, std::vector<uint32_t>(60, kUntouched));
}

}  // namespace
}  // namespace kr

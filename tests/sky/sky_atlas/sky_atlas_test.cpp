// The sky atlas from archives of small pictures of our own: the header's
// triples, the pixels in 0xAARRGGBB, the colour table's bitmap reading, and
// every way a picture can fail to load, which leaves the atlas empty.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/fixtures/scratch_archive.h"
#include "matgfx/png_encoder.h"
#include "sky/sky_atlas.h"
#include "sky/sky_layout.h"

namespace kr {
namespace {

void put_le(std::vector<uint8_t>& d, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A bitmap header with the given fields and rows of raw bytes after it
// (stored bottom row first).
std::vector<uint8_t> bitmap(int32_t width, int32_t height, uint16_t bits, const std::vector<uint8_t>& rows) {
    std::vector<uint8_t> d(54, 0);
    d[0] = 'B';
    d[1] = 'M';
    put_le(d, 2, uint32_t(54 + rows.size()), 4);
    put_le(d, 10, 54, 4);
    put_le(d, 14, 40, 4);
    put_le(d, 18, uint32_t(width), 4);
    put_le(d, 22, uint32_t(height), 4);
    put_le(d, 26, 1, 2);
    put_le(d, 28, bits, 2);
    d.insert(d.end(), rows.begin(), rows.end());
    return d;
}

// 3 x 2 at 24 bits: rows of 9 colour bytes and 3 of padding, the padding
// holding bytes that must not be read as pixels.
std::vector<uint8_t> colour_table_24() {
    return bitmap(3, 2, 24, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xEE, 0xEE, 0xEE,    // bottom row
                             0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0xEE, 0xEE, 0xEE});  // top row
}

// Picture i (i >= 1) is (i + 1) x i pixels of one colour with alpha 0x80 + i.
std::vector<uint8_t> png_picture(uint32_t i) {
    return encode_png_argb(i + 1, i, std::vector<uint32_t>((i + 1) * i, (0x80u + i) << 24 | 0x102030u * i));
}

std::vector<WakFile> sky_files(const std::vector<uint8_t>& colour_table) {
    std::vector<WakFile> files = {{std::string(kSkyPicturePaths[0]), colour_table}};
    for (uint32_t i = 1; i < kSkyPictureCount; ++i) files.push_back({std::string(kSkyPicturePaths[i]), png_picture(i)});
    return files;
}

SkyAtlas load(const std::vector<WakFile>& files) {
    test::ScratchArchive archive(files);
    return load_sky_textures(archive.wak());
}

TEST(SkyAtlas, HeaderNamesEachPictureAndPixelsFollowInOrder) {
    const SkyAtlas atlas = load(sky_files(colour_table_24()));
    uint64_t pixels = 0;
    for (uint32_t i = 0; i < kSkyPictureCount; ++i) {
        SCOPED_TRACE(i);
        const uint32_t w = i == 0 ? 3 : i + 1, h = i == 0 ? 2 : i;
        EXPECT_EQ(atlas[kSkyPictureWord + 3 * i], kSkyHeaderWords + pixels);
        EXPECT_EQ(atlas[kSkyPictureWord + 3 * i + 1], w);
        EXPECT_EQ(atlas[kSkyPictureWord + 3 * i + 2], h);
        if (i > 0) {
            EXPECT_EQ(atlas[kSkyHeaderWords + pixels], (0x80u + i) << 24 | 0x102030u * i) << "PNG to ARGB";
        }
        pixels += uint64_t(w) * h;
    }
    ASSERT_EQ(atlas.size(), kSkyHeaderWords + pixels);
    for (uint32_t word : {0u, 1u, 3u, 40u, 60u, 1087u}) EXPECT_EQ(atlas[word], 0u) << word;
    EXPECT_EQ(atlas[kSkyLoadedWord], 1u);
}

TEST(SkyAtlas, ColourTableBitmapsReadRowsFromTheBottomWithOpaquePixels) {
    // The same 3 x 2 picture at 24 bits (12-byte rows) and at 32 bits, whose
    // fourth bytes vary and are ignored.
    const std::vector<uint8_t> rows32 = {
        0x01, 0x02, 0x03, 0x00, 0x04, 0x05, 0x06, 0x7F, 0x07, 0x08, 0x09, 0xFF,
        0x11, 0x12, 0x13, 0x10, 0x14, 0x15, 0x16, 0x00, 0x17, 0x18, 0x19, 0x33,
    };
    const std::vector<uint32_t> want = {0xFF131211u, 0xFF161514u, 0xFF191817u, 0xFF030201u, 0xFF060504u, 0xFF090807u};
    for (const auto& [what, bmp] :
         {std::pair{"24 bits", colour_table_24()}, std::pair{"32 bits", bitmap(3, 2, 32, rows32)}}) {
        SCOPED_TRACE(what);
        const SkyAtlas atlas = load(sky_files(bmp));
        ASSERT_FALSE(atlas.empty());
        EXPECT_EQ(std::vector<uint32_t>(atlas.begin() + kSkyHeaderWords, atlas.begin() + kSkyHeaderWords + 6), want);
    }
    // A picture of width 0 is empty, not unreadable.
    const SkyAtlas empty_table = load(sky_files(bitmap(0, 2, 24, {})));
    ASSERT_FALSE(empty_table.empty());
    EXPECT_EQ(empty_table[kSkyPictureWord + 1], 0u);
    EXPECT_EQ(empty_table[kSkyPictureWord + 3], kSkyHeaderWords) << "the next picture starts where the table would";
}

TEST(SkyAtlas, AnyPictureThatDoesNotLoadLeavesTheAtlasEmpty) {
    std::vector<uint8_t> cut = colour_table_24();
    cut.resize(cut.size() - 4);  // the last colour byte of the top row is gone
    std::vector<uint8_t> cut_padding = colour_table_24();
    cut_padding.resize(cut_padding.size() - 3);  // only the top row's padding is gone: still readable
    ASSERT_FALSE(load(sky_files(cut_padding)).empty());

    std::vector<WakFile> no_noise = sky_files(colour_table_24());
    no_noise.pop_back();
    std::vector<WakFile> broken_png = sky_files(colour_table_24());
    broken_png[5].bytes.resize(20);
    const std::vector<uint8_t> whole = colour_table_24();
    std::vector<uint8_t> not_bmp = whole;
    not_bmp[1] = 'N';
    struct Case {
        const char* what;
        std::vector<WakFile> files;
    };
    const Case cases[] = {
        {"cut last row", sky_files(cut)},
        {"8 bits per pixel", sky_files(bitmap(3, 2, 8, {0, 0, 0, 0, 0, 0, 0, 0}))},
        {"top-down rows", sky_files(bitmap(3, -2, 24, std::vector<uint8_t>(24, 0)))},
        {"negative width", sky_files(bitmap(-3, 2, 24, std::vector<uint8_t>(24, 0)))},
        {"60000 x 60000 header", sky_files(bitmap(60000, 60000, 32, std::vector<uint8_t>(64, 0)))},
        {"2^31 - 1 square header", sky_files(bitmap(0x7FFFFFFF, 0x7FFFFFFF, 32, std::vector<uint8_t>(64, 0)))},
        {"shorter than a header", sky_files(std::vector<uint8_t>(whole.begin(), whole.begin() + 53))},
        {"not a bitmap", sky_files(not_bmp)},
        {"noise_perlin.png missing", no_noise},
        {"a PNG cut short", broken_png},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(load(c.files).empty());
    }
}

}  // namespace
}  // namespace kr

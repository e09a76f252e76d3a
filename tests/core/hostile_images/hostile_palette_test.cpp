/*
 * Feeds the fire palette loader one good bitmap and a series with damaged headers, and checks the
 * table it writes to and the text it prints. Each case starts from the demo game's lava bitmap,
 * which is packed into a scratch archive and loaded into a table prefilled with a marker word. A
 * refused bitmap must leave the whole table as it was and print one line, while a good one fills
 * its entries and prints nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/startup/fire_palette.h"
#include "data/fixtures/scratch_archive.h"

namespace kr {
namespace {

constexpr uint32_t kUntouched = 0xDEADBEEF;
constexpr const char* kLava = "data/materials_gfx/colors_lava.bmp";

// The demo game's lava palette, a 6 x 6 bitmap of 24 bits per pixel.
std::vector<uint8_t> demo_lava() {
    // A file that cannot be opened gives an empty vector, so the tests assert the size before they
    // touch header bytes.
    std::ifstream in(std::string(KR_TEST_SOURCE_DIR) + "/testdata/game/" + kLava, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the low byte first, as BMP headers store their numbers; the caller must ensure that at +
// 4 lies within d.
void put_le32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Loads the palette as the engine does (6 x 6 entries) into a table of 40 words
// at offset 2; returns the table and what was printed.
std::vector<uint32_t> load_lava(const std::vector<uint8_t>& bmp, std::string& printed) {
    test::ScratchArchive archive({{kLava, bmp}});
    std::vector<uint32_t> table(40, kUntouched);
    testing::internal::CaptureStdout();
    load_fire_palette(archive.wak(), table, kLava, 6, 6, 2);
    printed = testing::internal::GetCapturedStdout();
    return table;
}

TEST(HostileImages, DemoLavaPaletteStillLoads) {
    const std::vector<uint8_t> bmp = demo_lava();
    ASSERT_GT(bmp.size(), 54u);
    std::string printed;
    const auto table = load_lava(bmp, printed);
    EXPECT_EQ(printed, "");
    // The 6 x 6 entries fill words 2 to 37, each with full alpha. The words just before and after,
    // 0's neighbour region and 38, must keep the marker.
    for (size_t i = 2; i < 38; ++i) EXPECT_EQ(table[i] >> 24, 0xFFu) << i;
    EXPECT_EQ(table[0], kUntouched);
    EXPECT_EQ(table[38], kUntouched);
}

TEST(HostileImages, BitmapPaletteHeadersAreRefused) {
    struct Case {
        const char* what;
        uint32_t width, height;
        uint8_t bits;
        uint32_t data_offset;
    };
    const Case cases[] = {
        {"lava 2^31 - 1 square at 255 bits", 0x7FFFFFFF, 0x7FFFFFFF, 255, 54},
        {"width 0", 0, 6, 24, 54},
        {"height 0", 6, 0, 24, 54},
        {"width 2^31 - 1", 0x7FFFFFFF, 6, 24, 54},
        {"height 2^31 - 1", 6, 0x7FFFFFFF, 24, 54},
        {"top-down height 2^31 - 1", 6, uint32_t(-0x7FFFFFFF), 32, 54},
        {"negative width", uint32_t(-6), 6, 24, 54},
        {"bits per pixel 0", 6, 6, 0, 54},
        {"bits per pixel 255", 6, 6, 255, 54},
        {"pixel data past the end of the file", 6, 6, 24, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bmp = demo_lava();
        ASSERT_GT(bmp.size(), 54u);
        // In a BMP file the pixel data offset is at byte 10, the width at 18, the height at 22 and
        // the bits per pixel at 28. All four are overwritten, so a case must give good values for
        // the fields it does not test.
        put_le32(bmp, 10, c.data_offset);
        put_le32(bmp, 18, c.width);
        put_le32(bmp, 22, c.height);
        bmp[28] = c.bits;
        std::string printed;
        // Comparing all 40 words also catches a load that is refused only after some entries were
        // written.
        EXPECT_EQ(load_lava(bmp, printed), std::vector<uint32_t>(40, kUntouched));
        EXPECT_EQ(printed, std::string("fire palette ") + kLava + " unreadable\n");
    }
}

}  // namespace
}  // namespace kr

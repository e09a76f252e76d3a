/*
 * Checks that the PNG readers refuse headers with impossible or unsupported values and leave the
 * caller's outputs alone. Each case patches a valid 2 x 2 file and sends it through decode_png,
 * read_png_size and load_image_argb. The last test passes the same file unpatched, which shows
 * that the refusals come from the patches.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/fixtures/scratch_archive.h"
#include "data/image.h"
#include "matgfx/png_encoder.h"

namespace kr {
namespace {

// PNG stores its integers with the highest byte first, so 2 is written as 0, 0, 0, 2. The vector
// must already reach at + 4 bytes.
void put_be32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// A valid 2 x 2 RGBA picture whose header the cases then change.
std::vector<uint8_t> base_png() { return encode_png_argb(2, 2, {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}); }

TEST(HostileImages, PngHeadersTheFileCannotHoldAreRefused) {
    struct Case {
        const char* what;
        uint32_t width, height;
        uint8_t depth, color_type;
        size_t keep;  // bytes of the file kept; 0 keeps all
    };
    const Case cases[] = {
        {"width 0", 0, 2, 8, 6, 0},
        {"height 0", 2, 0, 8, 6, 0},
        {"width 2^31 - 1", 0x7FFFFFFF, 2, 8, 6, 0},
        {"height 2^31 - 1", 2, 0x7FFFFFFF, 8, 6, 0},
        {"both sides 2^31 - 1", 0x7FFFFFFF, 0x7FFFFFFF, 16, 6, 0},
        {"width 2^31", 0x80000000u, 2, 8, 6, 0},
        {"bit depth 0", 2, 2, 0, 6, 0},
        {"bit depth 255", 2, 2, 255, 6, 0},
        {"colour type 255", 2, 2, 8, 255, 0},
        {"more rows than the file can inflate to", 4096, 4096, 8, 6, 0},
        {"header longer than the file", 2, 2, 8, 6, 30},
        {"file ends inside the signature", 2, 2, 8, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> png = base_png();
        // The signature takes 8 bytes and the chunk's length and type 8 more, so width is at 16,
        // height at 20, bit depth at 24 and colour type at 25.
        put_be32(png, 16, c.width);
        put_be32(png, 20, c.height);
        png[24] = c.depth;
        png[25] = c.color_type;
        // The cut comes after the patches, because a file cut to 5 bytes has no header bytes left
        // to write to.
        if (c.keep) png.resize(c.keep);
        Image out;
        // A marker value that no case uses as a width, so a write before the refusal would show.
        out.width = 7;
        EXPECT_FALSE(decode_png(png.data(), png.size(), out));
        EXPECT_EQ(out.width, 7);
        EXPECT_TRUE(out.pixels.empty());

        test::ScratchArchive archive({{"data/p.png", png}});
        int w = -1, h = -1;
        EXPECT_FALSE(read_png_size(archive.wak(), "data/p.png", w, h));
        EXPECT_EQ(w, -1);
        EXPECT_TRUE(load_image_argb(archive.wak(), "data/p.png").pixels.empty());
    }
}

TEST(HostileImages, AnUnchangedHeaderStillDecodes) {
    const std::vector<uint8_t> png = base_png();
    Image out;
    ASSERT_TRUE(decode_png(png.data(), png.size(), out));
    EXPECT_EQ(out.width, 2);
    EXPECT_EQ(out.height, 2);
    test::ScratchArchive archive({{"data/p.png", png}});
    int w = 0, h = 0;
    ASSERT_TRUE(read_png_size(archive.wak(), "data/p.png", w, h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
}

}  // namespace
}  // namespace kr

/*
 * Checks that PNG files of different colour types and depths decode to one pixel format, and that
 * other data is refused. The encoders build the input in memory, so the expected bytes are known
 * exactly. decode_png is checked by its bytes in memory, R, G, B, A, and load_image_argb, which
 * reads from an archive, by its words of the form 0xAARRGGBB. The two differ on failure too: the
 * first returns false and leaves the image as it was, the second returns an empty image.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/fixtures/scratch_archive.h"
#include "data/image.h"
#include "matgfx/bmp_encoder.h"
#include "matgfx/png_encoder.h"

namespace kr {
namespace {

// The pixel's bytes in memory order.
std::vector<uint8_t> pixel_bytes(const Image& img, size_t i) {
    uint8_t b[4];
    // Copying the word's bytes, rather than shifting them out, tests the layout that code passing
    // the pixels on as raw bytes would see.
    std::memcpy(b, &img.pixels[i], 4);
    return {b[0], b[1], b[2], b[3]};
}

TEST(ImageDecode, EveryColourTypeBecomesRgbaBytes) {
    struct Case {
        const char* what;
        PngLayout layout;
        std::vector<uint8_t> samples;
        std::vector<uint8_t> palette;
        std::vector<uint8_t> rgba;
        uint32_t argb;
    };
    // Missing alpha becomes 0xFF and grey is repeated in all three channels. A 16-bit sample keeps
    // its high byte, so 0x12, 0x34 becomes 0x12. The palette sample 1 picks the second triple, AA
    // BB CC.
    const Case cases[] = {
        {"grey", {1, 1, PngColor::Grey, 8}, {0x80}, {}, {0x80, 0x80, 0x80, 0xFF}, 0xFF808080},
        {"grey+alpha", {1, 1, PngColor::GreyAlpha, 8}, {0x40, 0x7F}, {}, {0x40, 0x40, 0x40, 0x7F}, 0x7F404040},
        {"rgb", {1, 1, PngColor::Rgb, 8}, {0x01, 0x02, 0x03}, {}, {0x01, 0x02, 0x03, 0xFF}, 0xFF010203},
        {"rgba", {1, 1, PngColor::Rgba, 8}, {0x11, 0x22, 0x33, 0x44}, {}, {0x11, 0x22, 0x33, 0x44}, 0x44112233},
        {"rgb16",
         {1, 1, PngColor::Rgb, 16},
         {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC},
         {},
         {0x12, 0x56, 0x9A, 0xFF},
         0xFF12569A},
        {"grey16", {1, 1, PngColor::Grey, 16}, {0xC0, 0x01}, {}, {0xC0, 0xC0, 0xC0, 0xFF}, 0xFFC0C0C0},
        {"palette",
         {1, 1, PngColor::Palette, 8},
         {1},
         {9, 9, 9, 0xAA, 0xBB, 0xCC},
         {0xAA, 0xBB, 0xCC, 0xFF},
         0xFFAABBCC},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> png = encode_png(c.layout, c.samples, c.palette);
        Image img;
        ASSERT_TRUE(decode_png(png.data(), png.size(), img)) << c.what;
        EXPECT_EQ(img.width, 1) << c.what;
        EXPECT_EQ(img.height, 1) << c.what;
        EXPECT_EQ(pixel_bytes(img, 0), c.rgba) << c.what;

        test::ScratchArchive archive({{"data/p.png", png}});
        Image argb = load_image_argb(archive.wak(), "data/p.png");
        ASSERT_EQ(argb.pixels.size(), 1u) << c.what;
        EXPECT_EQ(argb.pixels[0], c.argb) << c.what;
    }
}

TEST(ImageDecode, RowsComeOutTopFirst) {
    // 2 x 2: top row red, green; bottom row blue, white.
    const std::vector<uint32_t> argb = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    const std::vector<uint8_t> png = encode_png_argb(2, 2, argb);
    Image img;
    ASSERT_TRUE(decode_png(png.data(), png.size(), img));
    EXPECT_EQ(pixel_bytes(img, 0), (std::vector<uint8_t>{0xFF, 0, 0, 0xFF}));
    // With a width of 2, pixel 2 is the first of the second row, so blue here proves that the rows
    // are not flipped.
    EXPECT_EQ(pixel_bytes(img, 2), (std::vector<uint8_t>{0, 0, 0xFF, 0xFF}));
    test::ScratchArchive archive({{"data/q.png", png}});
    EXPECT_EQ(load_image_argb(archive.wak(), "data/q.png").pixels, argb);
}

// Each input fails in a different way: another format, a file cut in half, one wrong signature
// byte, and the start of a JPEG.
TEST(ImageDecode, NonPngAndBrokenDataAreRefusedUntouched) {
    const std::vector<uint8_t> png = encode_png_argb(2, 2, {1, 2, 3, 4});
    const std::vector<uint8_t> bmp = encode_bmp24(2, 2, {1, 2, 3, 4});
    const std::vector<uint8_t> truncated(png.begin(), png.begin() + long(png.size() / 2));
    const std::vector<uint8_t> no_signature = [&] {
        std::vector<uint8_t> v = png;
        v[1] = 'X';
        return v;
    }();
    const std::vector<uint8_t> jpeg_like = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1};
    for (const auto* data : {&bmp, &truncated, &no_signature, &jpeg_like}) {
        Image img;
        // The marker values do not describe a real image; they only have to survive, so that a
        // caller can keep its old picture when decoding fails.
        img.width = 7;
        img.height = 5;
        img.pixels = {42};
        EXPECT_FALSE(decode_png(data->data(), data->size(), img));
        EXPECT_EQ(img.width, 7);
        EXPECT_EQ(img.height, 5);
        EXPECT_EQ(img.pixels, std::vector<uint32_t>{42});
    }
    Image img;
    // The pointer is valid but the length is 0, so the length has to be checked before any byte is
    // read.
    EXPECT_FALSE(decode_png(png.data(), 0, img));

    test::ScratchArchive archive({{"data/b.bmp", bmp}});
    // A file of the wrong format and a missing file look the same to the caller: an image of 0 x 0
    // without pixels.
    for (const char* path : {"data/b.bmp", "data/missing.png"}) {
        Image e = load_image_argb(archive.wak(), path);
        EXPECT_EQ(e.width, 0);
        EXPECT_EQ(e.height, 0);
        EXPECT_TRUE(e.pixels.empty());
    }
}

}  // namespace
}  // namespace kr

// .plz headers and pictures.
#include <gtest/gtest.h>

#include <vector>

#include "plzwrite/fastlz_encoder.h"
#include "world/scene_image.h"

namespace kr {
namespace {

using Bytes = std::vector<uint8_t>;

// Encodes small pictures as .plz files, patches their header words or cuts them short, and checks
// what the decoder accepts. The 24-byte header is six little-endian words: format, width, height,
// bytes per pixel, payload length and output limit, at offsets 0 to 20 in steps of 4. This helper
// overwrites one of them in place, so the buffer must already hold four bytes at that offset.
void set_word(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Pixel i is red i, green 3i, blue 7, with alpha 255 for odd i and 0 for even i, so a swapped
// channel or shifted pixel changes the expected value.
Bytes picture_rgba(int w, int h) {
    Bytes px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {uint8_t(i), uint8_t(i * 3), 7, uint8_t(i % 2 ? 255 : 0)});
    return px;
}

// Decodes from a fresh copy sized to the input, so that a memory checker can catch a read past its
// end.
bool decode(const Bytes& file, Image& out) {
    Bytes exact(file);
    return decode_plz(exact.data(), exact.size(), out);
}

TEST(Plz, PictureRoundTrips) {
    const Bytes rgba = picture_rgba(5, 3);
    Image img;
    ASSERT_TRUE(decode(encode_plz(5, 3, rgba), img));
    ASSERT_EQ(img.width, 5);
    ASSERT_EQ(img.height, 3);
    ASSERT_EQ(img.pixels.size(), 15u);
    // Pixel 4 has alpha 0 but must keep its colour: red 4, green 12 (0C), blue 7.
    EXPECT_EQ(pixel_argb(img.pixels[4]), 0x00040C07u);
    EXPECT_EQ(pixel_argb(img.pixels[5]), 0xFF050F07u);
}

TEST(Plz, BadHeadersFail) {
    const Bytes good = encode_plz(2, 2, picture_rgba(2, 2));
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"format 2", 0, 2},      {"format 0", 0, 0}, {"3 bytes per pixel", 12, 3}, {"width 0", 4, 0},
        {"width 8193", 4, 8193}, {"height 0", 8, 0}, {"height 8193", 8, 8193},     {"width 2^32-1", 4, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        set_word(file, c.at, c.value);
        Image img;
        // The 9 is a sentinel: a refused header must leave the caller's image width untouched.
        img.width = 9;
        EXPECT_FALSE(decode(file, img)) << c.name;
        EXPECT_EQ(img.width, 9) << c.name;
    }
    // Prefixes of 0 to 23 bytes lack a full header and must all fail.
    for (size_t n = 0; n < 24; ++n) {
        Image img;
        EXPECT_FALSE(decode(Bytes(good.begin(), good.begin() + long(n)), img)) << n;
    }
}

TEST(Plz, ShortPayloadsAndOddWords) {
    const Bytes rgba = picture_rgba(4, 4);
    Bytes file = encode_plz(4, 4, rgba);
    Image img;
    // The payload length word beyond the file: the bytes present are used.
    set_word(file, 16, 0x7FFFFFFF);
    ASSERT_TRUE(decode(file, img));
    EXPECT_EQ(pixel_argb(img.pixels[15]), 0xFF0F2D07u);
    // A limit word far beyond any picture reserves nothing up front.
    set_word(file, 20, 0xFFFFFFFFu);
    ASSERT_TRUE(decode(file, img));
    // A payload smaller than the picture is padded with transparent black.
    Bytes small = encode_plz(2, 1, picture_rgba(2, 1));
    // The header now claims 3 x 2 = 6 pixels while the payload holds 2, so pixels 2 to 5 are
    // padding.
    set_word(small, 4, 3);
    set_word(small, 8, 2);
    ASSERT_TRUE(decode(small, img));
    ASSERT_EQ(img.pixels.size(), 6u);
    EXPECT_EQ(pixel_argb(img.pixels[1]), 0xFF010307u);
    EXPECT_EQ(img.pixels[2], 0u);
    EXPECT_EQ(img.pixels[5], 0u);
    // A limit word below the payload's output fails the decode.
    set_word(file, 20, 10);
    EXPECT_FALSE(decode(file, img));
}

TEST(Plz, TruncatedFilesStayInBounds) {
    const Bytes file = encode_plz(6, 6, picture_rgba(6, 6));
    for (size_t n = 0; n <= file.size(); ++n) {
        Image img;
        // The result is ignored because a cut payload may still decode; the test is about memory
        // access, up to and including the whole file.
        decode(Bytes(file.begin(), file.begin() + long(n)), img);
    }
}

}  // namespace
}  // namespace kr

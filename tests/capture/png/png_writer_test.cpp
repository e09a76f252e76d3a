/*
 * Checks the two PNG writers and the zlib streams beneath them. write_png_rgb compresses with
 * fixed deflate codes, while write_screenshot_png uses stored blocks. Exact streams are compared
 * for tiny inputs, match choices are read back by a small symbol reader written here, and whole
 * pictures go through stb_image. The fixture gives each test a scratch folder and one output path,
 * which later writes in the same test replace.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../../scratch_folder.h"
#include "capture/deflate.h"
#include "capture/png_writer.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "stb_image.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector.
Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The zlib stream of the file's one IDAT chunk.
Bytes idat_of(const Bytes& file) {
    // The signature takes 8 bytes and the IHDR chunk 25, so the big-endian IDAT length is at 33,
    // its type at 37 and its data at 41. This relies on IDAT following IHDR directly.
    const size_t len = size_t(file[33]) << 24 | size_t(file[34]) << 16 | size_t(file[35]) << 8 | file[36];
    return Bytes(file.begin() + 41, file.begin() + 41 + long(len));
}

// Literal and match symbols of a fixed-code deflate stream, read back
// independently of the writer: "L<byte>" or "M<length>@<distance>".
std::vector<std::string> deflate_symbols(const Bytes& zlib) {
    // Starts after the two bytes of the zlib header.
    size_t bit = 16;
    // Plain numbers are stored with their lowest bit first.
    auto get = [&](int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit) v |= uint32_t(zlib[bit / 8] >> (bit % 8) & 1) << i;
        return v;
    };
    // Huffman codes are stored with their highest bit first, so the bits are shifted in from the
    // right.
    auto get_code = [&](int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit) v = v << 1 | (zlib[bit / 8] >> (bit % 8) & 1);
        return v;
    };
    EXPECT_EQ(get(3), 3u);  // final block, fixed codes
    static const int lbase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int lextra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::vector<std::string> out;
    for (;;) {
        // The fixed codes are 7, 8 or 9 bits long, and the value read so far tells whether more
        // bits are needed. Literal 251 reads as 0x7E, then 0xFD, then 0x1FB, and 0x1FB - 0x190 +
        // 144 = 251.
        uint32_t c = get_code(7);
        int sym;
        if (c <= 0x17)
            sym = int(c) + 256;
        else {
            c = c << 1 | get_code(1);
            if (c >= 0x30 && c <= 0xBF)
                sym = int(c - 0x30);
            else if (c >= 0xC0 && c <= 0xC7)
                sym = int(c - 0xC0) + 280;
            else
                sym = int((c << 1 | get_code(1)) - 0x190) + 144;
        }
        if (sym == 256) break;
        if (sym < 256) {
            out.push_back("L" + std::to_string(sym));
            continue;
        }
        // Length symbols start at 257. Length 41 is symbol 273: index 16, base 35, plus 6 from
        // three extra bits.
        const int li = sym - 257;
        const int len = lbase[li] + int(get(lextra[li]));
        const int dsym = int(get_code(5));
        const int dist = 1 + (dsym < 4 ? dsym : 0) +
                         (dsym >= 4 ? int((2u + (dsym & 1)) << ((dsym / 2) - 1)) - 1 + int(get(dsym / 2 - 1)) : 0);
        out.push_back("M" + std::to_string(len) + "@" + std::to_string(dist));
    }
    return out;
}

class PngWriter : public ::testing::Test {
protected:
    // Declared before path, whose initialiser uses it.
    kr::test::ScratchFolder scratch{"kr_png"};
    fs::path path = scratch / "out.png";
};

TEST_F(PngWriter, EmptyPictureStreams) {
    ASSERT_TRUE(kr::write_png_rgb(path.string(), nullptr, 4, 0));
    // The fixed block holds only the end symbol: three header bits and seven zero bits, padded to
    // 03 00. The last four bytes are the Adler-32 of no data, which is 1.
    EXPECT_EQ(idat_of(read_file(path)), (Bytes{0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
    ASSERT_TRUE(kr::write_screenshot_png(path.string(), nullptr, 4, 0));
    // A stored block of length 0 is followed by the complement of that length, FF FF.
    EXPECT_EQ(idat_of(read_file(path)), (Bytes{0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01}));
}

TEST_F(PngWriter, StoredBlockSplits) {
    // A stored block holds at most 65535 bytes. The sizes cover one full block, one byte over, and
    // two full blocks that must not be followed by an empty third.
    for (size_t n : {size_t(65535), size_t(65536), size_t(2 * 65535)}) {
        SCOPED_TRACE(n);
        const Bytes z = kr::stored_zlib(Bytes(n, 7));
        // Two header bytes, the data, five bytes per block and a four-byte checksum; the division
        // rounds the block count up.
        EXPECT_EQ(z.size(), 2 + n + 5 * ((n + 65534) / 65535) + 4);
        EXPECT_EQ(z[2], n == 65535 ? 1 : 0);
        size_t at = 2, blocks = 0;
        for (;;) {
            const size_t len = z[at + 1] | size_t(z[at + 2]) << 8;
            ++blocks;
            if (z[at] == 1) {
                EXPECT_EQ(at + 5 + len + 4, z.size());
                break;
            }
            at += 5 + len;
        }
        EXPECT_EQ(blocks, (n + 65534) / 65535);
    }
}

TEST_F(PngWriter, MatchesAndSubFilter) {
    // After one literal, 299 bytes remain: one match of the maximum length 258 and one of 41. With
    // two bytes in all, the single byte left is below the minimum match of 3.
    EXPECT_EQ(deflate_symbols(kr::deflate_to_zlib(Bytes(300, 9))), (std::vector<std::string>{"L9", "M258@1", "M41@1"}));
    EXPECT_EQ(deflate_symbols(kr::deflate_to_zlib(Bytes(2, 9))), (std::vector<std::string>{"L9", "L9"}));
    const uint8_t row[] = {10, 20, 30, 5, 20, 30};
    ASSERT_TRUE(kr::write_png_rgb(path.string(), row, 2, 1));
    std::vector<std::string> symbols = deflate_symbols(idat_of(read_file(path)));
    // Filter type 1 comes first, then the first pixel unchanged, then differences from the pixel
    // to the left: 5 - 10 wraps to 251, and the equal channels give 0.
    EXPECT_EQ(symbols, (std::vector<std::string>{"L1", "L10", "L20", "L30", "L251", "L0", "L0"}));
}

TEST_F(PngWriter, DecodesToTheInput) {
    std::mt19937 rng(5);
    for (int kind = 0; kind < 2; ++kind) {
        const int w = 97, h = 61;
        Bytes rgb(size_t(w) * h * 3);
        // Mixes a slow ramp with a random byte at every seventh position, so the compressor meets
        // both repeats and breaks in them.
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i % 7 == 0 ? rng() : (i / 3) % 200);
        ASSERT_TRUE(kind == 0 ? kr::write_png_rgb(path.string(), rgb.data(), w, h)
                              : kr::write_screenshot_png(path.string(), rgb.data(), w, h));
        int dw = 0, dh = 0, n = 0;
        stbi_uc* px = stbi_load(path.c_str(), &dw, &dh, &n, 3);
        ASSERT_NE(px, nullptr) << stbi_failure_reason();
        EXPECT_EQ(dw, w);
        EXPECT_EQ(dh, h);
        EXPECT_EQ(Bytes(px, px + rgb.size()), rgb);
        stbi_image_free(px);
    }
}

TEST_F(PngWriter, MissingFolderWritesNothing) {
    const fs::path bad = scratch / "no_such_folder" / "x.png";
    const uint8_t px[3] = {1, 2, 3};
    EXPECT_FALSE(kr::write_png_rgb(bad.string(), px, 1, 1));
    EXPECT_FALSE(kr::write_screenshot_png(bad.string(), px, 1, 1));
    EXPECT_FALSE(fs::exists(bad));
}

}  // namespace

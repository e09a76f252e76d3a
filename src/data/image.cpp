#include "data/image.h"

#include <cstring>

#include "data/stb_png.h"
#include "data/wak.h"

namespace kr {

namespace {

// Deflate's largest expansion: one 258-byte match in two bits.
constexpr uint64_t kDeflateMaxRatio = 1032;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Samples per pixel of a PNG colour type; 0 for a type PNG does not have.
uint64_t png_channels(uint8_t color_type) {
    switch (color_type) {
    case 0: return 1;  // grey
    case 2: return 3;  // RGB
    case 3: return 1;  // palette index
    case 4: return 2;  // grey and alpha
    case 6: return 4;  // RGBA
    default: return 0;
    }
}

// The signature and the IHDR chunk (big-endian width, height, then bit depth and
// colour type), checked against the file before the decoder sees it: sides of
// 1 .. 2^31 - 1, a bit depth and colour type PNG has, and filtered rows that the
// file's bytes can inflate to at all. The sizes are formed in unsigned 64-bit
// arithmetic, so no header overflows them.
bool read_png_header(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    static constexpr uint8_t kHead[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (size < 8 + 8 + 13 + 4 || std::memcmp(data, kHead, sizeof kHead) != 0) return false;
    const uint32_t w = be32(data + 16), h = be32(data + 20);
    const uint64_t depth = data[24], channels = png_channels(data[25]);
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu || channels == 0) return false;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return false;
    const uint64_t row_bytes = 1 + (uint64_t(w) * channels * depth + 7) / 8;
    if (h > kDeflateMaxRatio * size / row_bytes) return false;
    width = w;
    height = h;
    return true;
}

}  // namespace

bool decode_png(const uint8_t* data, size_t size, Image& out) {
    uint32_t header_w = 0, header_h = 0;
    if (!read_png_header(data, size, header_w, header_h)) return false;
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    if (!stb_decode_png_rgba(data, size, w, h, pixels)) return false;
    out.width = w;
    out.height = h;
    out.pixels = std::move(pixels);
    return true;
}

Image load_image_argb(const Wak& wak, std::string_view path) {
    std::vector<uint8_t> bytes;
    Image rgba;
    if (!wak.read(path, bytes) || !decode_png(bytes.data(), bytes.size(), rgba)) return Image{};
    Image argb;
    argb.width = rgba.width;
    argb.height = rgba.height;
    argb.pixels.resize(rgba.pixels.size());
    for (size_t i = 0; i < rgba.pixels.size(); ++i) argb.pixels[i] = rgba_to_argb(rgba.pixels[i]);
    return argb;
}

bool read_png_size(const Wak& wak, std::string_view path, int& width, int& height) {
    std::vector<uint8_t> bytes;
    uint32_t w = 0, h = 0;
    if (!wak.read(path, bytes) || !read_png_header(bytes.data(), bytes.size(), w, h)) return false;
    width = int(w);
    height = int(h);
    return true;
}

}  // namespace kr

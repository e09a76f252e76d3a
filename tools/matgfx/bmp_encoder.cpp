/*
 * Builds a BMP in memory: a 14-byte file header and a 40-byte info header, written field by field
 * in little-endian order whatever the machine's own, then the pixel rows.
 */
#include "matgfx/bmp_encoder.h"

namespace kr {

namespace {

void put_le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void put_le16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

}  // namespace

std::vector<uint8_t> encode_bmp24(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool top_down) {
    // Each row is padded to a multiple of four bytes: a width of 5 needs 15 and takes 16.
    const uint32_t stride = (width * 3 + 3) & ~3u;
    const uint32_t data_size = stride * height;
    std::vector<uint8_t> out = {'B', 'M'};
    put_le32(out, 54 + data_size);
    put_le32(out, 0);
    put_le32(out, 54);
    put_le32(out, 40);
    put_le32(out, width);
    // A negative height tells readers that the top row comes first.
    put_le32(out, top_down ? uint32_t(-int32_t(height)) : height);
    put_le16(out, 1);
    put_le16(out, 24);
    put_le32(out, 0);  // no compression
    put_le32(out, data_size);
    put_le32(out, 2835);
    put_le32(out, 2835);
    put_le32(out, 0);
    put_le32(out, 0);
    for (uint32_t r = 0; r < height; ++r) {
        const uint32_t y = top_down ? r : height - 1 - r;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t p = argb[size_t(y) * width + x];
            // The low byte goes first, giving BMP's blue, green, red order.
            out.insert(out.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
        }
        out.insert(out.end(), stride - width * 3, 0);
    }
    return out;
}

}  // namespace kr

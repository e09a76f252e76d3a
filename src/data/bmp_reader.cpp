/*
 * Reads BMP bytes as uncompressed pixels in two steps: the header becomes a layout, and each pixel
 * is then found through that layout's offsets. Single-pixel reads check the file's end each time,
 * while the whole-picture decode checks the furthest pixel first and fills the output only on
 * success.
 */
#include "data/bmp_reader.h"

#include <vector>

#include "data/image.h"

namespace kr {

namespace {

// The caller must have checked that four bytes exist from `at` on.
uint32_t le32(std::span<const uint8_t> d, size_t at) {
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

}  // namespace

bool read_bmp_layout(std::span<const uint8_t> file, BmpLayout& out) {
    // 54 bytes cover the header fields read below, the furthest of them ending at byte 29.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return false;
    const uint32_t bits = uint32_t(file[28]) | uint32_t(file[29]) << 8;
    if (bits != 24 && bits != 32) return false;
    out.data_offset = le32(file, 10);
    out.width = int32_t(le32(file, 18));
    out.height = int32_t(le32(file, 22));
    out.bytes_per_pixel = bits / 8;
    return true;
}

bool bmp_pixel(std::span<const uint8_t> file, const BmpLayout& layout, uint64_t x, uint64_t y, uint32_t& argb) {
    const uint64_t at = layout.pixel_offset(x, y);
    if (at + 3 > file.size()) return false;
    argb = 0xFF000000u | uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 1]) << 8 | file[at];
    return true;
}

bool decode_bmp(std::span<const uint8_t> file, Image& out) {
    BmpLayout layout;
    if (!read_bmp_layout(file, layout) || layout.width < 0 || layout.height < 0) return false;
    const uint64_t w = layout.columns(), h = layout.rows();
    if (w > 0 && h > 0) {
        // The colour bytes that lie furthest into the file: the last pixel of
        // the top row, which is the last row stored.
        const uint64_t last = layout.pixel_offset(w - 1, 0) + 3;
        // A 24-bit picture of 3 by 2 with its data at 54 has a stride of 12, so 54 + 12 + 6 + 3 =
        // 75 bytes are enough, without the last row's 3 padding bytes.
        if (last > file.size()) return false;
    }
    Image img;
    img.width = int(w);
    img.height = int(h);
    img.pixels.resize(size_t(w * h));
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t x = 0; x < w; ++x) {
            uint32_t argb = 0;
            // The result can be ignored, as the furthest pixel was checked above.
            bmp_pixel(file, layout, x, y, argb);
            img.pixels[size_t(y * w + x)] = argb_to_rgba(argb);
        }
    out = std::move(img);
    return true;
}

}  // namespace kr

#pragma once
// The one reader of the game's uncompressed 24- and 32-bit BMP files: the
// header, where each pixel lies, and the strict whole-picture decode. Every
// offset is formed in unsigned 64-bit arithmetic, so no header overflows it.
#include <cstddef>
#include <cstdint>
#include <span>

namespace kr {

struct Image;

struct BmpLayout {
    uint64_t data_offset = 0;      // first byte of the pixel rows
    int32_t width = 0;             // as stored
    int32_t height = 0;            // as stored; negative: rows stored top-down
    uint64_t bytes_per_pixel = 0;  // 3 or 4

    uint64_t columns() const { return width < 0 ? uint64_t(-int64_t(width)) : uint64_t(width); }
    uint64_t rows() const { return height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height); }
    bool top_down() const { return height < 0; }
    // Bytes per stored row: a multiple of 4.
    uint64_t stride() const { return (columns() * bytes_per_pixel + 3) & ~uint64_t(3); }
    // The byte of the blue sample of column x of picture row y (rows from the top).
    uint64_t pixel_offset(uint64_t x, uint64_t y) const {
        const uint64_t stored_row = top_down() ? y : rows() - 1 - y;
        return data_offset + stored_row * stride() + x * bytes_per_pixel;
    }
};

// At least 54 bytes beginning "BM", with 24 or 32 bits per pixel (unsigned
// 16 bits at byte 28); the pixel-data offset (byte 10), width (18) and
// height (22) as stored. Compression and palette fields are not looked at.
// False for anything else; the sizes themselves are left to the caller.
bool read_bmp_layout(std::span<const uint8_t> file, BmpLayout& out);

// Pixel (x, y) as 0xFFRRGGBB from its blue, green and red bytes (a fourth
// byte is ignored); false when the last colour byte lies at or past the end
// of the file.
bool bmp_pixel(std::span<const uint8_t> file, const BmpLayout& layout, uint64_t x, uint64_t y, uint32_t& argb);

// The whole picture in decode_png's layout (bytes R, G, B, A per pixel,
// alpha 255). Only bottom-up bitmaps are read: a negative width or height
// fails, a zero one gives an empty picture. Every pixel's colour bytes must
// lie inside the file, which is checked on the header before anything is
// allocated. On failure returns false and leaves out untouched.
bool decode_bmp(std::span<const uint8_t> file, Image& out);

}  // namespace kr

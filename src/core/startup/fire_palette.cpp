#include "core/startup/fire_palette.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "data/image.h"
#include "data/wak.h"

namespace kr {

namespace {

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

void put_entry(std::vector<uint32_t>& table, size_t at, uint32_t rgb) {
    if (at < table.size()) table[at] = 0xFF000000u | (rgb & 0xFFFFFFu);
}

// An uncompressed bitmap: bottom-up rows unless the height is negative, pixels
// B, G, R. Only the pixels that land in the table are read; those whose bytes
// lie past the data are black. False, with nothing written, for a header no
// palette bitmap can have: no pixels, other than 24 or 32 bits per pixel, pixel
// data starting past the end of the file, or a pixel array larger than the
// format's 32-bit sizes can hold. Every offset is checked against the data's
// size in unsigned 64-bit arithmetic before it is formed.
bool copy_bmp(const std::vector<uint8_t>& d, std::vector<uint32_t>& table, int columns, int rows, size_t offset) {
    const uint64_t data_offset = le32(d, 10);
    const int32_t raw_width = int32_t(le32(d, 18));
    const int32_t raw_height = int32_t(le32(d, 22));
    const uint64_t bits = d[28];
    if (raw_width <= 0 || raw_height == 0 || raw_height == INT32_MIN) return false;
    if ((bits != 24 && bits != 32) || data_offset > d.size()) return false;
    const bool top_down = raw_height < 0;
    const uint64_t width = uint64_t(raw_width);
    const uint64_t height = top_down ? uint64_t(-int64_t(raw_height)) : uint64_t(raw_height);
    const uint64_t bytes_per_pixel = bits / 8;
    const uint64_t stride = (width * bytes_per_pixel + 3) & ~uint64_t(3);
    if (height > (uint64_t(UINT32_MAX) - data_offset) / stride) return false;
    const uint64_t rows_read = std::min<uint64_t>(height, uint64_t(std::max(rows, 0)));
    const uint64_t cols_read = std::min<uint64_t>(width, uint64_t(std::max(columns, 0)));
    for (uint64_t r = 0; r < rows_read; ++r) {
        const uint64_t stored_row = top_down ? r : height - 1 - r;
        for (uint64_t c = 0; c < cols_read; ++c) {
            const uint64_t at = data_offset + stored_row * stride + c * bytes_per_pixel;
            uint32_t rgb = 0;
            if (at + 3 <= d.size()) rgb = uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 1]) << 8 | d[at];
            put_entry(table, offset + size_t(c) + size_t(columns) * size_t(r), rgb);
        }
    }
    return true;
}

// A PNG palette; false when it does not decode.
bool copy_png(const std::vector<uint8_t>& data, std::vector<uint32_t>& table, int columns, int rows, size_t offset) {
    Image img;
    if (!decode_png(data.data(), data.size(), img)) return false;
    const int rows_read = std::min(img.height, rows);
    const int cols_read = std::min(img.width, columns);
    for (int r = 0; r < rows_read; ++r)
        for (int c = 0; c < cols_read; ++c) {
            const uint32_t px = img.pixels[size_t(r) * size_t(img.width) + size_t(c)];  // bytes R, G, B, A
            const uint32_t rgb = (px & 0xFF) << 16 | (px & 0xFF00) | (px >> 16 & 0xFF);
            put_entry(table, offset + size_t(c) + size_t(columns) * size_t(r), rgb);
        }
    return true;
}

}  // namespace

void load_fire_palette(const Wak& wak, std::vector<uint32_t>& table, std::string_view path, int columns, int rows,
                       size_t offset) {
    const std::string name(path);
    std::vector<uint8_t> data;
    if (!wak.read(path, data)) {
        std::printf("fire palette %s missing%c", name.c_str(), '\n');
        return;
    }
    const bool bitmap = data.size() > 54 && data[0] == 'B' && data[1] == 'M';
    if (!(bitmap ? copy_bmp : copy_png)(data, table, columns, rows, offset))
        std::printf("fire palette %s unreadable%c", name.c_str(), '\n');
}

}  // namespace kr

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
// B, G, R. Only the pixels that land in the table are read.
void copy_bmp(const std::vector<uint8_t>& d, std::vector<uint32_t>& table, int columns, int rows, size_t offset) {
    const int64_t data_offset = le32(d, 10);
    const int64_t width = int32_t(le32(d, 18));
    const int32_t raw_height = int32_t(le32(d, 22));
    const int64_t bytes_per_pixel = d[28] / 8;
    const bool top_down = raw_height < 0;
    const int64_t height = raw_height == INT32_MIN ? 0 : (top_down ? -int64_t(raw_height) : int64_t(raw_height));
    const int64_t stride = (width * d[28] / 8 + 3) & ~int64_t(3);
    const int64_t rows_read = std::min<int64_t>(height, rows);
    const int64_t cols_read = std::min<int64_t>(width, columns);
    for (int64_t r = 0; r < rows_read; ++r) {
        const int64_t stored_row = top_down ? r : height - 1 - r;
        for (int64_t c = 0; c < cols_read; ++c) {
            const int64_t at = data_offset + stored_row * stride + c * bytes_per_pixel;
            uint32_t rgb = 0;
            if (at >= 0 && at + 3 <= int64_t(d.size()))
                rgb = uint32_t(d[size_t(at) + 2]) << 16 | uint32_t(d[size_t(at) + 1]) << 8 | d[size_t(at)];
            put_entry(table, offset + size_t(c) + size_t(columns) * size_t(r), rgb);
        }
    }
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
    if (data.size() > 54 && data[0] == 'B' && data[1] == 'M') {
        copy_bmp(data, table, columns, rows, offset);
        return;
    }
    Image img;
    if (!decode_png(data.data(), data.size(), img)) {
        std::printf("fire palette %s unreadable%c", name.c_str(), '\n');
        return;
    }
    const int rows_read = std::min(img.height, rows);
    const int cols_read = std::min(img.width, columns);
    for (int r = 0; r < rows_read; ++r)
        for (int c = 0; c < cols_read; ++c) {
            const uint32_t px = img.pixels[size_t(r) * size_t(img.width) + size_t(c)];  // bytes R, G, B, A
            const uint32_t rgb = (px & 0xFF) << 16 | (px & 0xFF00) | (px >> 16 & 0xFF);
            put_entry(table, offset + size_t(c) + size_t(columns) * size_t(r), rgb);
        }
}

}  // namespace kr

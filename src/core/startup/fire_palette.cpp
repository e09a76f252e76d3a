#include "core/startup/fire_palette.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "data/bmp_reader.h"
#include "data/image.h"
#include "data/wak.h"

namespace kr {

namespace {

void put_entry(std::vector<uint32_t>& table, size_t at, uint32_t rgb) {
    if (at < table.size()) table[at] = 0xFF000000u | (rgb & 0xFFFFFFu);
}

// An uncompressed bitmap: bottom-up rows unless the height is negative.
// Only the pixels that land in the table are read; those whose bytes lie
// past the data are black. False, with nothing written, for a header no
// palette bitmap can have: no pixels, other than 24 or 32 bits per pixel,
// pixel data starting past the end of the file, or a pixel array larger than
// the format's 32-bit sizes can hold.
bool copy_bmp(const std::vector<uint8_t>& d, std::vector<uint32_t>& table, int columns, int rows, size_t offset) {
    BmpLayout bmp;
    if (!read_bmp_layout(d, bmp)) return false;
    if (bmp.width <= 0 || bmp.height == 0 || bmp.height == INT32_MIN || bmp.data_offset > d.size()) return false;
    if (bmp.rows() > (uint64_t(UINT32_MAX) - bmp.data_offset) / bmp.stride()) return false;
    const uint64_t rows_read = std::min<uint64_t>(bmp.rows(), uint64_t(std::max(rows, 0)));
    const uint64_t cols_read = std::min<uint64_t>(bmp.columns(), uint64_t(std::max(columns, 0)));
    for (uint64_t r = 0; r < rows_read; ++r)
        for (uint64_t c = 0; c < cols_read; ++c) {
            uint32_t argb = 0;
            bmp_pixel(d, bmp, c, r, argb);
            put_entry(table, offset + size_t(c) + size_t(columns) * size_t(r), argb);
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
            const uint32_t px = img.pixels[size_t(r) * size_t(img.width) + size_t(c)];
            put_entry(table, offset + size_t(c) + size_t(columns) * size_t(r), rgba_to_argb(px));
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

#include "capture/png_writer.h"

#include <array>

#include "capture/deflate.h"

namespace kr {

namespace {

const std::array<uint32_t, 256>& crc_table() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

std::vector<uint8_t> filtered_rows(const uint8_t* rgb, int width, int height, bool sub) {
    const size_t row = size_t(width) * 3;
    std::vector<uint8_t> out;
    out.reserve((row + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* r = rgb + row * size_t(y);
        out.push_back(sub ? 1 : 0);
        for (size_t i = 0; i < row; ++i) out.push_back(sub && i >= 3 ? uint8_t(r[i] - r[i - 3]) : r[i]);
    }
    return out;
}

FileWrite write_png_file(const std::string& path, int width, int height, const std::vector<uint8_t>& zlib) {
    std::vector<uint8_t> file = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    append_be32(ihdr, uint32_t(width));
    append_be32(ihdr, uint32_t(height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    write_png_chunk(file, "IHDR", ihdr);
    write_png_chunk(file, "IDAT", zlib);
    write_png_chunk(file, "IEND", {});
    return replace_file(path, {file});
}

}  // namespace

void append_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

uint32_t png_crc32(const uint8_t* data, size_t n, uint32_t crc) {
    const auto& t = crc_table();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = t[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

void write_png_chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    append_be32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    append_be32(out, png_crc32(out.data() + start, out.size() - start));
}

FileWrite write_png_rgb(const std::string& path, const uint8_t* rgb, int width, int height) {
    return write_png_file(path, width, height, deflate_to_zlib(filtered_rows(rgb, width, height, true)));
}

FileWrite write_screenshot_png(const std::string& path, const uint8_t* rgb, int width, int height) {
    return write_png_file(path, width, height, stored_zlib(filtered_rows(rgb, width, height, false)));
}

}  // namespace kr

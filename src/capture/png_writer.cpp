/*
 * Builds a PNG file in memory as three pieces, head, zlib stream and tail, and hands them to
 * replace_file in one call. The pixels first pass through filtered_rows, which puts a filter byte
 * before each row, then through deflate_to_zlib or stored_zlib; write_png_file wraps the result in
 * signature, IHDR, IDAT and IEND. Checksums come from tables that are built on the first call and
 * shared from then on.
 */
#include "capture/png_writer.h"

#include <algorithm>
#include <array>

#include "capture/deflate.h"

namespace kr {

namespace {

// Eight tables: table 0 is the byte-wise CRC table, table k the CRC of a byte
// followed by k zero bytes, so that eight bytes go in one step.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

const CrcTables& crc_tables() {
    static const CrcTables tables = [] {
        CrcTables t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        // Each table is the one before it pushed through one more zero byte, so table 0 must be
        // complete and k must rise.
        for (size_t k = 1; k < 8; ++k)
            for (uint32_t i = 0; i < 256; ++i) t[k][i] = t[0][t[k - 1][i] & 0xff] ^ (t[k - 1][i] >> 8);
        return t;
    }();
    return tables;
}

// The filtered rows go into a buffer of the thread's own, so that a writer of
// many pictures neither allocates nor clears one for each.
const std::vector<uint8_t>& filtered_rows(const uint8_t* rgb, int width, int height, bool sub) {
    const size_t row = size_t(width) * 3;
    // The reference returned is good only until the next call on the same thread, which overwrites
    // the buffer.
    thread_local std::vector<uint8_t> out;
    out.resize((row + 1) * size_t(height));
    uint8_t* o = out.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* r = rgb + row * size_t(y);
        *o++ = sub ? 1 : 0;
        // Sub stores each byte less the same colour of the pixel to the left. The first pixel has
        // no left neighbour, so its three bytes go out as they are. Reds of 10, 12, 11 become 10,
        // 2, 255: the difference wraps at 256, and a decoder's addition wraps back.
        const size_t raw = sub ? std::min<size_t>(3, row) : row;
        std::copy_n(r, raw, o);
        for (size_t i = raw; i < row; ++i) o[i] = uint8_t(r[i] - r[i - 3]);
        o += row;
    }
    return out;
}

FileWrite write_png_file(const std::string& path, int width, int height, const std::vector<uint8_t>& zlib) {
    std::vector<uint8_t> head = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    append_be32(ihdr, uint32_t(width));
    append_be32(ihdr, uint32_t(height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    write_png_chunk(head, "IHDR", ihdr);
    // The IDAT chunk goes out around the stream, which is not copied.
    append_be32(head, uint32_t(zlib.size()));
    const uint8_t idat[4] = {'I', 'D', 'A', 'T'};
    head.insert(head.end(), idat, idat + 4);
    std::vector<uint8_t> tail;
    // A chunk's CRC covers its type and data but not its length. The CRC of the four type bytes is
    // the start value here, so the sum runs on into the stream as if both lay side by side.
    append_be32(tail, png_crc32(zlib.data(), zlib.size(), png_crc32(idat, 4)));
    write_png_chunk(tail, "IEND", {});
    return replace_file(path, {head, zlib, tail});
}

}  // namespace

void append_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

uint32_t png_crc32(const uint8_t* data, size_t n, uint32_t crc) {
    const CrcTables& t = crc_tables();
    // This undoes the inversion on return, so an earlier result can be passed in to continue over
    // more bytes; the default 0 becomes all ones, the start of a new sum.
    crc = ~crc;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // Shifts build the word, so the result does not depend on the host's byte order. The first
        // of the eight bytes has seven after it and takes table 7, the last takes table 0.
        const uint32_t lo = crc ^ (uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
                                   uint32_t(data[i + 3]) << 24);
        crc = t[7][lo & 0xff] ^ t[6][(lo >> 8) & 0xff] ^ t[5][(lo >> 16) & 0xff] ^ t[4][lo >> 24] ^
              t[3][data[i + 4]] ^ t[2][data[i + 5]] ^ t[1][data[i + 6]] ^ t[0][data[i + 7]];
    }
    for (; i < n; ++i) crc = t[0][(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

void write_png_chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    append_be32(out, uint32_t(data.size()));
    // The buffer may already hold earlier chunks, so the CRC starts from this offset, just past
    // the length.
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

#include "matgfx/png_encoder.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace kr {

namespace {

const std::array<uint32_t, 256>& crc_table() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put_chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body) {
    put_be32(out, uint32_t(body.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put_be32(out, crc32(out.data() + start, out.size() - start));
}

std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        size_t len = std::min<size_t>(raw.size() - pos, 65535);
        bool last = pos + len == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(len));
        z.push_back(uint8_t(len >> 8));
        z.push_back(uint8_t(~len));
        z.push_back(uint8_t(~len >> 8));
        z.insert(z.end(), raw.begin() + long(pos), raw.begin() + long(pos + len));
        pos += len;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(z, b << 16 | a);
    return z;
}

}  // namespace

uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = crc_table()[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

int png_channels(PngColor color) {
    switch (color) {
        case PngColor::Grey: return 1;
        case PngColor::Rgb: return 3;
        case PngColor::Palette: return 1;
        case PngColor::GreyAlpha: return 2;
        case PngColor::Rgba: return 4;
    }
    return 0;
}

std::vector<uint8_t> encode_png(const PngSpec& spec, const std::vector<uint8_t>& samples,
                                const std::vector<uint8_t>& palette) {
    if (spec.bit_depth != 8 && spec.bit_depth != 16) throw std::invalid_argument("png: bit depth must be 8 or 16");
    if (spec.color == PngColor::Palette && spec.bit_depth != 8) throw std::invalid_argument("png: palette needs 8 bits");
    const size_t row = size_t(spec.width) * png_channels(spec.color) * spec.bit_depth / 8;
    if (samples.size() != row * spec.height)
        throw std::invalid_argument("png: expected " + std::to_string(row * spec.height) + " sample bytes");

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    put_be32(ihdr, spec.width);
    put_be32(ihdr, spec.height);
    ihdr.insert(ihdr.end(), {spec.bit_depth, uint8_t(spec.color), 0, 0, 0});
    put_chunk(out, "IHDR", ihdr);
    if (spec.color == PngColor::Palette) put_chunk(out, "PLTE", palette);

    std::vector<uint8_t> raw;
    raw.reserve((row + 1) * spec.height);
    for (uint32_t y = 0; y < spec.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), samples.begin() + long(y * row), samples.begin() + long((y + 1) * row));
    }
    put_chunk(out, "IDAT", zlib_stored(raw));
    put_chunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> encode_png_argb(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> samples;
    samples.reserve(argb.size() * 4);
    for (uint32_t p : argb) samples.insert(samples.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    return encode_png({width, height, PngColor::Rgba, 8}, samples);
}

}  // namespace kr

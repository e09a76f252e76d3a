/*
 * Assembles a whole PNG in memory as a signature followed by chunks. The layout and sample count
 * are checked before anything is written, and the rows then go unfiltered into a single IDAT.
 * Packed ARGB pixels are reordered into bytes and take the same path.
 */
#include "matgfx/png_encoder.h"

#include "capture/deflate.h"
#include "capture/png_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kr {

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

// Samples are copied unchanged, so 16-bit ones must already be high byte first, as PNG stores
// them.
std::vector<uint8_t> encode_png(const PngLayout& layout, const std::vector<uint8_t>& samples,
                                const std::vector<uint8_t>& palette) {
    if (layout.bit_depth != 8 && layout.bit_depth != 16) throw std::invalid_argument("png: bit depth must be 8 or 16");
    if (layout.color == PngColor::Palette && layout.bit_depth != 8)
        throw std::invalid_argument("png: palette needs 8 bits");
    // Bytes in a row: 8 pixels of 16-bit Rgb take 8 * 3 * 16 / 8 = 48.
    const size_t row = size_t(layout.width) * png_channels(layout.color) * layout.bit_depth / 8;
    if (samples.size() != row * layout.height)
        throw std::invalid_argument("png: expected " + std::to_string(row * layout.height) + " sample bytes");

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    append_be32(ihdr, layout.width);
    append_be32(ihdr, layout.height);
    // The colour's enum value is written as PNG's colour type, so the two must agree.
    ihdr.insert(ihdr.end(), {layout.bit_depth, uint8_t(layout.color), 0, 0, 0});
    write_png_chunk(out, "IHDR", ihdr);
    if (layout.color == PngColor::Palette) write_png_chunk(out, "PLTE", palette);

    std::vector<uint8_t> raw;
    raw.reserve((row + 1) * layout.height);
    for (uint32_t y = 0; y < layout.height; ++y) {
        // Each row starts with its filter byte, the extra one reserved above; 0 means no filter.
        raw.push_back(0);
        raw.insert(raw.end(), samples.begin() + long(y * row), samples.begin() + long((y + 1) * row));
    }
    write_png_chunk(out, "IDAT", stored_zlib(raw));
    write_png_chunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> encode_png_argb(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> samples;
    samples.reserve(argb.size() * 4);
    for (uint32_t p : argb)
        samples.insert(samples.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    return encode_png({width, height, PngColor::Rgba, 8}, samples);
}

}  // namespace kr

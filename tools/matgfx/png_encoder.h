#pragma once
// A minimal PNG encoder: one IDAT of stored (uncompressed) deflate blocks,
// filter 0 on every row. Enough for test fixtures and small game pictures.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kr {

enum class PngColor : uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

struct PngLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    PngColor color = PngColor::Rgba;
    uint8_t bit_depth = 8;  // 8 or 16 (16-bit samples are big-endian in the input)
};

int png_channels(PngColor color);

// samples: height rows of width * channels * bit_depth / 8 bytes, no filter byte.
// palette: RGB triples for PngColor::Palette.
std::vector<uint8_t> encode_png(const PngLayout& layout, const std::vector<uint8_t>& samples,
                                const std::vector<uint8_t>& palette = {});

// 8-bit RGBA from words 0xAARRGGBB, row-major.
std::vector<uint8_t> encode_png_argb(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);

}  // namespace kr

#pragma once
// Uncompressed 24-bit BMP files, rows stored bottom-up (the usual form) or top-down.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kr {

// argb: width * height words 0xAARRGGBB, top row first; alpha is dropped.
std::vector<uint8_t> encode_bmp24(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
                                  bool top_down = false);

}  // namespace kr

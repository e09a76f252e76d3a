#pragma once
// The one entry into stb_image, compiled PNG-only in stb_png.cpp.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kr {

// Decodes PNG bytes into width x height pixels of bytes R, G, B, A; false on any fault.
bool stb_decode_png_rgba(const uint8_t* data, size_t size, int& width, int& height, std::vector<uint32_t>& pixels);

}  // namespace kr

#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace kr {

class Wak;

// A PNG of the archive as 0xAARRGGBB words, rows top to bottom; false when the
// file is missing or does not decode (the outputs are then untouched).
bool read_image_pixels(const Wak& wak, std::string_view path, int& width, int& height, std::vector<uint32_t>& pixels);

}  // namespace kr

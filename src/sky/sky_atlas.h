#pragma once
// The sky pictures packed for the render kernels: a 1088-word header naming
// where each of the twelve pictures lies and its size, then their pixels as
// 0xAARRGGBB words, row-major from the top row (layout in sky/sky_layout.h).
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sky/sky_layout.h"

namespace kr {

class Wak;

using SkyAtlas = std::vector<uint32_t>;

// The archive path of each picture, in atlas order.
extern const std::array<std::string_view, kSkyPictureCount> kSkyPicturePaths;

// Reads the twelve pictures from the archive: the colour table a BMP, the
// others PNG. Empty when any of them is missing or does not decode; the
// atlas is complete or empty. Errors of the archive itself pass through.
SkyAtlas load_sky_textures(const Wak& wak);

}  // namespace kr

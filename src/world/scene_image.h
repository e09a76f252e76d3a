#pragma once
// Pictures of pixel scenes: PNG, or the game's .plz (a 24-byte header and one
// FastLZ block of R, G, B, A pixels).
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/image.h"

namespace kr {

class Wak;

constexpr uint32_t kPlzMaxSide = 8192;

// False for a short or bad header (format 1, 4 bytes per pixel, sides 1..8192),
// a decompression limit beyond the picture's size, or a bad payload; out untouched then.
bool decode_plz(const uint8_t* bytes, size_t length, Image& out);
// True when the path names a .plz picture rather than a PNG.
bool is_plz_path(const std::string& path);
// Reads and decodes a scene picture; false for an empty path, a missing file or a bad picture.
bool load_scene_image(const Wak& archive, const std::string& path, Image& out);

// A picture's pixel as 0xRRGGBB and as 0xAARRGGBB (pixels hold bytes R, G, B, A).
inline uint32_t pixel_rgb(uint32_t p) { return (p & 0xffu) << 16 | (p & 0xff00u) | (p >> 16 & 0xffu); }
inline uint32_t pixel_argb(uint32_t p) { return (p & 0xff000000u) | pixel_rgb(p); }
inline uint32_t pixel_alpha(uint32_t p) { return p >> 24; }
// The pixel word of a colour 0xAARRGGBB.
inline uint32_t argb_pixel(uint32_t c) {
    return (c & 0xff000000u) | (c >> 16 & 0xffu) | (c & 0xff00u) | (c & 0xffu) << 16;
}

}  // namespace kr

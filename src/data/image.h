#pragma once
// Decoded pictures. decode_png gives bytes R, G, B, A per pixel (the GPU and
// world-generator layout); load_image_argb gives 0xAARRGGBB words (the CPU canvas).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kr {

class Wak;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // row-major, top row first

    // out becomes w x h; each pixel repeats the nearest source pixel of the
    // last row or column past the edges; all zero when this has no pixels.
    void clamped_copy(int w, int h, Image& out) const;
};

// One pixel between the two layouts: 0xAARRGGBB and bytes R, G, B, A.
inline uint32_t rgba_to_argb(uint32_t rgba) {
    return (rgba & 0xFF00FF00u) | (rgba & 0xFFu) << 16 | (rgba >> 16 & 0xFFu);
}
inline uint32_t argb_to_rgba(uint32_t argb) { return rgba_to_argb(argb); }

// PNG only (the signature is checked); every colour type comes out as 4 channels,
// 16-bit samples keep their high byte. A header whose picture the file cannot
// hold is refused before decoding. On failure returns false and leaves out untouched.
bool decode_png(const uint8_t* data, size_t size, Image& out);

// Reads the file through the archive; an empty image when it is missing or not a PNG.
Image load_image_argb(const Wak& wak, std::string_view path);

// The pixel size of a PNG file of the archive from its header alone; false when
// the file is missing, not a PNG, or its header names an empty picture or one
// the file cannot hold.
bool read_png_size(const Wak& wak, std::string_view path, int& width, int& height);

}  // namespace kr

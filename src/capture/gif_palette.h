#pragma once
// Palettes for the GIF writer: one global palette with its colour map for a
// whole animation, or one palette per frame, both by median cut.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kr {

struct GifPalette {
    std::array<uint8_t, 256 * 3> colours{};  // red, green, blue per index; unused entries 0
    int32_t count = 0;                       // valid entries, 0 to 256
    // Palette index per colour cell of 5 bits per channel,
    // (red >> 3) * 1024 + (green >> 3) * 32 + (blue >> 3). Global palettes only.
    std::vector<uint8_t> map;
};

// Statistics of a range of occupied 6-bit colour cells (see build_frame_palette).
struct PaletteBoxStats {
    double weight = 0;
    double sum_r = 0, sum_g = 0, sum_b = 0;
    double error = 0;  // weighted sum of squared distances from the mean colour
};

// (cell index, pixel count); cell = (r >> 2) * 4096 + (g >> 2) * 64 + (b >> 2).
using PaletteCell = std::pair<uint32_t, uint32_t>;

PaletteBoxStats palette_box_stats(const std::vector<PaletteCell>& cells, size_t begin, size_t end);

// Samples every seventh pixel of every frame (packed RGB, width * height pixels each).
void build_global_palette(GifPalette& palette, const std::vector<std::vector<uint8_t>>& frames, int width, int height);

// One frame of packed RGB pixels; leaves the map empty.
void build_frame_palette(GifPalette& palette, const uint8_t* rgb, size_t pixel_count);

}  // namespace kr

#pragma once
// The CPU picture laid over the world: the HUD, the debug drawing and the
// clip editor draw into it with integer alpha blending, and the engine uploads
// it 32 x 32 pixels at a time, only the tiles flagged dirty. Words are
// 0xAARRGGBB with straight alpha; 0 is fully transparent. The engine owns the
// pixel storage (the largest window's worth); width and height follow the
// swapchain from frame to frame and only the first width x height words are used.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

struct BitmapFont;
struct Image;

constexpr int32_t kOverlayTile = 32;
constexpr int32_t kOverlayMaxWidth = 2560, kOverlayMaxHeight = 1440;
constexpr size_t kOverlayWords = size_t(kOverlayMaxWidth) * kOverlayMaxHeight;
constexpr int32_t kOverlayMaxTiles = 3600;

struct OverlayCanvas {
    uint32_t* pixels = nullptr;  // not owned; row stride = width words
    int32_t width = 1280, height = 720;
    const BitmapFont* font = nullptr;  // null, or a font with no texture: the built-in font
    std::vector<uint8_t> dirty;        // one flag per tile, row-major, tiles_x a row
    int32_t tiles_x = 0, tiles_y = 0;  // the grid dirty was built for
    int32_t cleared_width = 0, cleared_height = 0;

    // Empties the picture for a new frame: only the flagged tiles, unless the
    // size changed since the last clear, when the whole used picture is zeroed.
    void clear();

    // Blends one pixel (the pixel rule: clipped, alpha 0 writes nothing,
    // straight-alpha source over destination, truncating divisions).
    void put_pixel(int32_t x, int32_t y, uint32_t colour) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        const uint32_t as = colour >> 24;
        if (as == 0) return;
        dirty[size_t(y / kOverlayTile) * size_t(tiles_x) + size_t(x / kOverlayTile)] = 1;
        uint32_t& d = pixels[size_t(y) * size_t(width) + size_t(x)];
        const uint32_t ad = d >> 24;
        if (as == 255 || ad == 0) {
            d = colour;
            return;
        }
        const uint32_t k = 255 - as;
        const uint32_t ao = as + (k * ad) / 255;
        const uint32_t q = ao == 0 ? 1 : ao;
        auto mix = [&](int shift) {
            const uint32_t cs = (colour >> shift) & 0xFFu, cd = (d >> shift) & 0xFFu;
            return ((cs * as + (cd * k * ad) / 255) / q) & 0xFFu;
        };
        d = (ao << 24) | (mix(16) << 16) | (mix(8) << 8) | mix(0);
    }

    void fill_rect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
    // Top, bottom, left and right edges in that order: corners blend twice.
    void draw_rect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
    // Clipped to the canvas, both end points included.
    void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
    // A w x h picture enlarged by scale and centred on (cx, cy).
    void blit_pixels(const uint32_t* src, int32_t w, int32_t h, int32_t cx, int32_t cy, int32_t scale);
    void blit_image(const Image& image, int32_t x, int32_t y, int32_t scale);
    // Nearest-pixel stretch onto exactly (x, y, w, h).
    void blit_image_stretched(const Image& image, int32_t x, int32_t y, int32_t w, int32_t h);

    // Texts in the canvas's font (bitmap_font.cpp).
    void draw_text(int32_t x, int32_t y, std::string_view text, uint32_t colour, int32_t scale, bool shadow);
    int32_t text_width(std::string_view text, int32_t scale) const;

    // Marks the tile of an in-canvas pixel dirty, for writers with their own blend.
    void mark(int32_t x, int32_t y) {
        dirty[size_t(y / kOverlayTile) * size_t(tiles_x) + size_t(x / kOverlayTile)] = 1;
    }
};

constexpr uint32_t pack_argb(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// snprintf of one number into 64 bytes: at most 63 characters.
std::string format_number(const char* format, double value);

}  // namespace kr

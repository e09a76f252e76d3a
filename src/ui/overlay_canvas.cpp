/*
 * Draws rectangles, lines and pictures into the overlay's pixel array and keeps the per-tile dirty
 * flags in step with them. Pictures are broken into fill_rect calls, and that one clips, then
 * either blends through put_pixel or writes opaque rows directly. clear has to run after a change
 * of width or height and before any drawing, since it sizes the flag grid that the drawing
 * indexes. It also relies on the flags to know what to erase, so a write that skips its flag would
 * stay on screen.
 */
#include "ui/overlay_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/image.h"

namespace kr {

void OverlayCanvas::clear() {
    // Rounded up, so a partial tile at the edge counts: 1280 x 720 gives 40 x 23 tiles.
    const int32_t tx = (width + kOverlayTile - 1) / kOverlayTile;
    const int32_t ty = (height + kOverlayTile - 1) / kOverlayTile;
    // The pixel size is compared as well as the grid: going from 1280 to 1270 wide still gives 40
    // tiles but changes the row stride.
    if (tx != tiles_x || ty != tiles_y || width != cleared_width || height != cleared_height) {
        // A new size moves the rows under the old drawing: start from nothing.
        tiles_x = tx;
        tiles_y = ty;
        cleared_width = width;
        cleared_height = height;
        dirty.assign(size_t(tx) * size_t(ty), 0);
        std::memset(pixels, 0, size_t(width) * size_t(height) * sizeof(uint32_t));
        return;
    }
    for (int32_t j = 0; j < tiles_y; ++j)
        for (int32_t i = 0; i < tiles_x; ++i) {
            uint8_t& flag = dirty[size_t(j) * size_t(tiles_x) + size_t(i)];
            if (!flag) continue;
            flag = 0;
            // Tiles at the right and bottom edges are cut to the picture; at height 720 the last
            // row of tiles has 16 pixel rows, not 32.
            const int32_t x0 = i * kOverlayTile, n = std::min(kOverlayTile, width - x0);
            const int32_t y1 = std::min(j * kOverlayTile + kOverlayTile, height);
            for (int32_t y = j * kOverlayTile; y < y1; ++y)
                std::memset(pixels + size_t(y) * size_t(width) + size_t(x0), 0, size_t(n) * sizeof(uint32_t));
        }
}

void OverlayCanvas::fill_rect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    if (w <= 0 || h <= 0 || (colour >> 24) == 0) return;
    // Only the part inside the canvas can change a pixel.
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t(x) + w, width);
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(int64_t(y) + h, height);
    if (x0 >= x1 || y0 >= y1) return;
    if ((colour >> 24) != 255) {
        for (int64_t py = y0; py < y1; ++py)
            for (int64_t px = x0; px < x1; ++px) put_pixel(int32_t(px), int32_t(py), colour);
        return;
    }
    // Opaque: every pixel becomes the colour, whole rows at a time.
    for (int64_t py = y0; py < y1; ++py) std::fill(pixels + py * width + x0, pixels + py * width + x1, colour);
    // This path bypasses put_pixel and must flag the tiles itself. The ends are inclusive, hence
    // x1 - 1: columns 30 to 64 touch tiles 0 to 2, three flags.
    for (int64_t ty = y0 / kOverlayTile; ty <= (y1 - 1) / kOverlayTile; ++ty)
        std::fill_n(dirty.begin() + ty * tiles_x + x0 / kOverlayTile, (x1 - 1) / kOverlayTile - x0 / kOverlayTile + 1,
                    uint8_t(1));
}

void OverlayCanvas::draw_rect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    fill_rect(x, y, w, 1, colour);
    fill_rect(x, y + h - 1, w, 1, colour);
    fill_rect(x, y, 1, h, colour);
    fill_rect(x + w - 1, y, 1, h, colour);
}

void OverlayCanvas::draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
    // Liang-Barsky against [0, width - 1] x [0, height - 1].
    const double dx = double(x1) - x0, dy = double(y1) - y0;
    // The visible part of the line runs from t0 to t1. On a canvas 100 wide, a line from x = -50
    // to 149 gets t0 = 50/199 and t1 = 149/199, which are x = 0 and x = 99.
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(x0), double(width) - 1 - x0, double(y0), double(height) - 1 - y0};
    for (int i = 0; i < 4; ++i) {
        // The line is parallel to this edge, so it is either wholly outside or not limited by it;
        // this also avoids a division by zero.
        if (p[i] == 0) {
            if (q[i] < 0) return;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1) return;
    }
    int64_t x = std::lround(x0 + dx * t0), y = std::lround(y0 + dy * t0);
    const int64_t xe = std::lround(x0 + dx * t1), ye = std::lround(y0 + dy * t1);
    const int64_t ax = std::llabs(xe - x), ay = -std::llabs(ye - y);
    const int64_t sx = x < xe ? 1 : -1, sy = y < ye ? 1 : -1;
    // Bresenham's error term, with ay negative. Both tests below use the same e2, so one pass can
    // step in x and y together for a diagonal move.
    int64_t err = ax + ay;
    for (;;) {
        put_pixel(int32_t(x), int32_t(y), colour);
        if (x == xe && y == ye) break;
        const int64_t e2 = 2 * err;
        if (e2 >= ay) {
            err += ay;
            x += sx;
        }
        if (e2 <= ax) {
            err += ax;
            y += sy;
        }
    }
}

// The halves are whole numbers, so an even size leans left and up: a width of 4 covers columns -2
// to 1 around cx, a width of 5 covers -2 to 2.
void OverlayCanvas::blit_pixels(const uint32_t* src, int32_t w, int32_t h, int32_t cx, int32_t cy, int32_t scale) {
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) {
            const uint32_t c = src[size_t(i) * size_t(w) + size_t(j)];
            if ((c >> 24) == 0) continue;
            fill_rect(cx + scale * (j - w / 2), cy + scale * (i - h / 2), scale, scale, c);
        }
}

void OverlayCanvas::blit_image(const Image& image, int32_t x, int32_t y, int32_t scale) {
    for (int32_t r = 0; r < image.height; ++r)
        for (int32_t c = 0; c < image.width; ++c) {
            const uint32_t word = image.pixels[size_t(r) * size_t(image.width) + size_t(c)];
            if ((word >> 24) == 0) continue;
            fill_rect(x + c * scale, y + r * scale, scale, scale, word);
        }
}

void OverlayCanvas::blit_image_stretched(const Image& image, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int64_t iw = image.width, ih = image.height;
    if (iw < 1 || ih <= 0 || w <= 0 || h <= 0) return;
    for (int64_t r = 0; r < ih; ++r) {
        // Neighbouring source rows share an edge, so the stretch leaves no gaps or overlaps: 3
        // rows onto 10 pixels have edges 0, 3, 6, 10. When shrinking, some rows get no height and
        // are skipped: of 4 rows onto 2 pixels, rows 1 and 3 remain.
        const int64_t py0 = y + (r * h) / ih, py1 = y + ((r + 1) * h) / ih;
        if (py1 <= py0) continue;
        for (int64_t c = 0; c < iw; ++c) {
            const uint32_t word = image.pixels[size_t(r * iw + c)];
            if ((word >> 24) == 0) continue;
            const int64_t px0 = x + (c * w) / iw, px1 = x + ((c + 1) * w) / iw;
            if (px1 > px0) fill_rect(int32_t(px0), int32_t(py0), int32_t(px1 - px0), int32_t(py1 - py0), word);
        }
    }
}

// The format must hold a single conversion for a double, such as "%.1f", because an integer
// conversion would misread the argument.
std::string format_number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace kr

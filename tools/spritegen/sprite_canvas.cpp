/*
 * Rasterises rectangles and ellipses into a row-major pixel array, which is then encoded as PNG.
 * Both shapes go through one clipped pixel write that replaces the old colour without blending, so
 * later strokes win and a transparent colour erases.
 */
#include "spritegen/sprite_canvas.h"

#include "matgfx/png_encoder.h"

namespace kr {

SpriteCanvas::SpriteCanvas(int w, int h) : width(w), height(h), argb(size_t(w) * size_t(h), 0) {}

void SpriteCanvas::put(int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    argb[size_t(y) * size_t(width) + size_t(x)] = colour;
}

void SpriteCanvas::fill_rect(int x, int y, int w, int h, uint32_t colour) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) put(i, j, colour);
}

void SpriteCanvas::fill_ellipse(double cx, double cy, double rx, double ry, uint32_t colour) {
    // Conversion to int drops the fraction, so the box is widened by one pixel and the centre test
    // decides.
    for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
        for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) put(x, y, colour);
        }
}

// Ovals keep fractional positions and sizes, while rectangles are cut to whole pixels before the
// shift.
void SpriteCanvas::paint(std::initializer_list<Stroke> strokes, int dx, int dy) {
    for (const Stroke& s : strokes) {
        if (s.kind == Stroke::oval)
            fill_ellipse(s.x + dx, s.y + dy, s.w, s.h, s.colour);
        else
            fill_rect(int(s.x) + dx, int(s.y) + dy, int(s.w), int(s.h), s.colour);
    }
}

SpriteCanvas painted(int w, int h, std::initializer_list<Stroke> strokes) {
    SpriteCanvas c(w, h);
    c.paint(strokes);
    return c;
}

std::vector<uint8_t> SpriteCanvas::png() const { return encode_png_argb(uint32_t(width), uint32_t(height), argb); }

}  // namespace kr

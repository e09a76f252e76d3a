#pragma once
// A small picture of 0xAARRGGBB words to draw sprite frames into, cleared to
// transparent; drawing outside the picture is ignored.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kr {

// One stroke of a drawing: a filled rectangle (x, y, width, height), a filled
// ellipse (centre x, y and radii) or a single pixel (x, y).
struct Stroke {
    enum Kind : uint8_t { rect, oval } kind;
    double x, y, w, h;
    uint32_t colour;
};

constexpr Stroke rect(int x, int y, int w, int h, uint32_t colour) {
    return {Stroke::rect, double(x), double(y), double(w), double(h), colour};
}
constexpr Stroke oval(double cx, double cy, double rx, double ry, uint32_t colour) {
    return {Stroke::oval, cx, cy, rx, ry, colour};
}
constexpr Stroke dot(int x, int y, uint32_t colour) { return rect(x, y, 1, 1, colour); }

struct SpriteCanvas {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;

    SpriteCanvas(int w, int h);
    void put(int x, int y, uint32_t colour);
    void fill_rect(int x, int y, int w, int h, uint32_t colour);
    // Every pixel whose centre lies inside the ellipse.
    void fill_ellipse(double cx, double cy, double rx, double ry, uint32_t colour);
    // The strokes in order, moved right by dx and down by dy.
    void paint(std::initializer_list<Stroke> strokes, int dx = 0, int dy = 0);
    std::vector<uint8_t> png() const;
};

// A w x h picture of the strokes.
SpriteCanvas painted(int w, int h, std::initializer_list<Stroke> strokes);

}  // namespace kr

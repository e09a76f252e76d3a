#pragma once
// A small picture of 0xAARRGGBB words to draw sprite frames into, cleared to
// transparent; drawing outside the picture is ignored.
#include <cstdint>
#include <vector>

namespace kr {

struct SpriteCanvas {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;

    SpriteCanvas(int w, int h);
    void put(int x, int y, uint32_t colour);
    void fill_rect(int x, int y, int w, int h, uint32_t colour);
    // Every pixel whose centre lies inside the ellipse.
    void fill_ellipse(double cx, double cy, double rx, double ry, uint32_t colour);
    std::vector<uint8_t> png() const;
};

}  // namespace kr

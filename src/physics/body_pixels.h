#pragma once
// Where the pixels of a body image lie in the world: a pixel at (column, row)
// is opaque when its alpha byte is at least 128, and its centre lies at the
// slot's position plus (column + 0.5 - origin x, row + 0.5 - origin y) turned
// by the slot's angle; its cell is the floor of that point.
#include <cmath>
#include <cstdint>

namespace kr {

inline bool body_pixel_opaque(uint32_t word) { return (word >> 24) >= 128; }

struct BodyPixelPlacement {
    double x = 0, y = 0;              // the image origin in the world
    double origin_x = 0, origin_y = 0;  // the origin in the image
    double cos_a = 1, sin_a = 0;

    BodyPixelPlacement(double world_x, double world_y, double image_origin_x, double image_origin_y, double angle)
        : x(world_x), y(world_y), origin_x(image_origin_x), origin_y(image_origin_y), cos_a(std::cos(angle)),
          sin_a(std::sin(angle)) {}

    // The world point of the pixel's centre.
    void centre(int column, int row, double& px, double& py) const {
        const double u = column + 0.5 - origin_x, v = row + 0.5 - origin_y;
        px = x + u * cos_a - v * sin_a;
        py = y + u * sin_a + v * cos_a;
    }
};

}  // namespace kr

#pragma once
// Rigid shapes cut from pixel images: which pixels are solid, the mass
// properties in pixel units and a coarse outline. Built once per image and
// shared; immutable after construction.
#include <cstdint>
#include <memory>
#include <vector>

#include "physics/points.h"

namespace kr {

struct RigidShape {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> mask;  // width * height bytes, row-major, 1 = solid
    double centroid_x = 0.0;    // mean of the solid pixel centres, mask pixels
    double centroid_y = 0.0;
    double pixel_count = 1.0;
    double moment = 1.0;                // sum of squared centre distances from the centroid, >= 1
    double radius = 1.0;                // farthest solid pixel centre from the centroid, plus 1
    std::vector<phys::DPoint> outline;  // boundary pixel centres relative to the centroid, <= 127
};

// Builds the shape of a w x h image of 32-bit ARGB words (row-major). A pixel
// is solid when its alpha is 128 or more. Null when no pixel is solid.
std::shared_ptr<RigidShape> make_rigid_shape(const uint32_t* argb, int w, int h);

}  // namespace kr

/*
 * Turns an ARGB image into a shared shape with a mask, mass properties and a thinned outline. One
 * pass over the pixels fills the mask and sums the centroid; a second pass needs that finished
 * centroid, since radius, moment and outline points are all measured from it.
 */
#include "physics/rigid_shape.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kr {

namespace {

constexpr uint32_t kSolidBit = 0x80000000u;  // top bit of the alpha byte
constexpr size_t kOutlineSpread = 128;       // from this many candidates on, thin to n / 64

}  // namespace

std::shared_ptr<RigidShape> make_rigid_shape(const uint32_t* argb, int w, int h) {
    if (argb == nullptr || w <= 0 || h <= 0) return nullptr;
    auto shape = std::make_shared<RigidShape>();
    shape->width = w;
    shape->height = h;
    const size_t n = size_t(w) * size_t(h);
    shape->mask.assign(n, 0);

    size_t count = 0;
    double sum_x = 0.0, sum_y = 0.0;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = argb + size_t(y) * size_t(w);
        uint8_t* mrow = shape->mask.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            if (row[x] & kSolidBit) {
                mrow[x] = 1;
                ++count;
                // The half offsets sample the pixel centre, so a lone solid pixel at (0, 0) has
                // its centroid at (0.5, 0.5).
                sum_x += x + 0.5;
                sum_y += y + 0.5;
            }
        }
    }
    if (count == 0) return nullptr;

    shape->centroid_x = sum_x / double(count);
    shape->centroid_y = sum_y / double(count);
    shape->pixel_count = double(count);

    const uint8_t* m = shape->mask.data();
    // Coordinates outside the image count as empty, so solid pixels on the image edge become
    // outline candidates too.
    auto solid = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && m[size_t(y) * size_t(w) + size_t(x)] != 0;
    };
    double moment = 0.0;
    std::vector<phys::DPoint> candidates;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!solid(x, y)) continue;
            const double dx = x + 0.5 - shape->centroid_x;
            const double dy = y + 0.5 - shape->centroid_y;
            shape->radius = std::max(shape->radius, std::hypot(dx, dy) + 1.0);
            moment += dx * dx + dy * dy;
            const bool interior = solid(x - 1, y) && solid(x + 1, y) && solid(x, y - 1) && solid(x, y + 1);
            if (!interior) candidates.push_back({dx, dy});
        }
    }
    shape->moment = std::max(1.0, moment);

    const size_t nc = candidates.size();
    // 127 candidates are all kept, the longest outline possible; 128 give step 2 and 64 points,
    // and 191 still give step 2 and 96 points.
    const size_t step = nc >= kOutlineSpread ? nc / 64 : 1;
    for (size_t i = 0; i < nc; i += step) shape->outline.push_back(candidates[i]);
    return shape;
}

}  // namespace kr

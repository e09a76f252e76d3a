/*
 * Measures rings of polygon corners and thins out corners on straight runs, joining the last
 * corner to the first.
 */
#include <cmath>
#include <cstddef>

#include "physics/convex_decompose_steps.h"

namespace kr::phys {

// Shoelace sum, twice the area: the square (0,0), (1,0), (1,1), (0,1) gives 2, and the reverse
// order gives -2.
double signed_area2(const std::vector<DPoint>& ring) {
    const size_t n = ring.size();
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const DPoint& a = ring[i];
        const DPoint& b = ring[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

std::vector<DPoint> drop_collinear(const std::vector<DPoint>& ring, double eps) {
    const size_t n = ring.size();
    std::vector<DPoint> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // Neighbours come from the input ring, not from the corners kept so far.
        const DPoint& p = ring[(i + n - 1) % n];
        const DPoint& c = ring[i];
        const DPoint& q = ring[(i + 1) % n];
        const double cross = (q.y - p.y) * (c.x - p.x) - (q.x - p.x) * (c.y - p.y);
        if (std::abs(cross) > eps) out.push_back(c);
    }
    return out;
}

}  // namespace kr::phys

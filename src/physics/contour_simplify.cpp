/*
 * Both entry points set the anchors in a keep mask, let rdp_mark add the points that stray too far
 * from the chords between them, and collect the marked points in their input order. A closed
 * contour is first split into two open runs, because its ends coincide and give no chord to
 * measure against.
 */
#include "physics/contour_simplify.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace kr::phys {

namespace {

// Squared distance of p from the segment a-b, in single precision.
float segment_dist2(IPoint p, IPoint a, IPoint b) {
    const float abx = float(b.x - a.x), aby = float(b.y - a.y);
    const float apx = float(p.x - a.x), apy = float(p.y - a.y);
    const float len2 = abx * abx + aby * aby;
    float t = 0.0f;
    if (len2 != 0.0f) {
        t = (apx * abx + apy * aby) / len2;
        // Clamped to the segment, so a point past an end is measured to that end and not to the
        // extended line.
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    const float dx = apx - t * abx, dy = apy - t * aby;
    return dx * dx + dy * dy;
}

// Marks the points between first and last that the simplification keeps.
void rdp_mark(const std::vector<IPoint>& pts, size_t first, size_t last, float tol2, std::vector<uint8_t>& keep) {
    // An explicit stack keeps long contours off the call stack; the order of the spans does not
    // matter, as each marks only points inside itself.
    std::vector<std::pair<size_t, size_t>> stack{{first, last}};
    while (!stack.empty()) {
        const auto [i, j] = stack.back();
        stack.pop_back();
        if (j - i < 2) continue;
        size_t best = i;
        float best_d = -1.0f;
        for (size_t k = i + 1; k < j; ++k) {
            const float d = segment_dist2(pts[k], pts[i], pts[j]);
            if (d > best_d) {
                best_d = d;
                best = k;
            }
        }
        // The test is strict: for (0,0), (5,2), (10,0) the middle point has squared distance 4, so
        // tolerance 1 keeps it and tolerance 2 drops it.
        if (best_d > tol2) {
            keep[best] = 1;
            stack.push_back({i, best});
            stack.push_back({best, j});
        }
    }
}

std::vector<IPoint> kept_points(const std::vector<IPoint>& pts, const std::vector<uint8_t>& keep) {
    std::vector<IPoint> out;
    for (size_t i = 0; i < pts.size(); ++i)
        if (keep[i]) out.push_back(pts[i]);
    return out;
}

}  // namespace

std::vector<IPoint> simplify_closed(const std::vector<IPoint>& pts, float tolerance) {
    const size_t n = pts.size();
    if (n <= 3) {
        std::vector<IPoint> out = pts;
        if (n > 0) out.push_back(pts[0]);
        return out;
    }
    // The point farthest from the first becomes the second anchor. When all points coincide it
    // stays 0 and the result is the first point twice.
    size_t a = 0;
    int64_t far = -1;
    for (size_t i = 0; i < n; ++i) {
        const int64_t dx = int64_t(pts[i].x) - pts[0].x, dy = int64_t(pts[i].y) - pts[0].y;
        const int64_t d = dx * dx + dy * dy;
        if (d > far) {
            far = d;
            a = i;
        }
    }
    std::vector<IPoint> ring = pts;
    ring.push_back(pts[0]);
    std::vector<uint8_t> keep(n + 1, 0);
    keep[0] = keep[a] = keep[n] = 1;
    const float tol2 = tolerance * tolerance;
    rdp_mark(ring, 0, a, tol2, keep);
    rdp_mark(ring, a, n, tol2, keep);
    return kept_points(ring, keep);
}

std::vector<IPoint> simplify_open(const std::vector<IPoint>& pts, float tolerance) {
    const size_t n = pts.size();
    // Nothing lies between the ends here, and the early return also keeps n - 1 from wrapping on
    // an empty input.
    if (n < 3) return pts;
    std::vector<uint8_t> keep(n, 0);
    keep[0] = keep[n - 1] = 1;
    rdp_mark(pts, 0, n - 1, tolerance * tolerance, keep);
    return kept_points(pts, keep);
}

}  // namespace kr::phys

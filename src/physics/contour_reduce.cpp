/*
 * Thins a closed contour by walking a doubly linked ring of its corners and unlinking those that
 * lie too close to a neighbour or to the line through their neighbours. After each removal the
 * walk steps back to the previous corner, whose surroundings have changed, and it ends on reaching
 * a corner already settled.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "physics/convex_decompose_steps.h"

namespace kr::phys {

namespace {

double dist2(IPoint a, IPoint b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Squared distance of q from the line through a and b (from a when a = b).
double line_dist2(IPoint q, IPoint a, IPoint b) {
    const double len2 = dist2(a, b);
    if (len2 == 0.0) return dist2(q, a);
    // The cross product squared over the squared length needs no root: q (2,3) against (0,0)-(4,0)
    // gives 12 * 12 / 16 = 9.
    const double cross = (double(b.x) - a.x) * (double(q.y) - a.y) - (double(b.y) - a.y) * (double(q.x) - a.x);
    return cross * cross / len2;
}

}  // namespace

bool within_tolerance(IPoint p, IPoint c, IPoint n, double tolerance) {
    // Compare along the major axis of p -> c.
    const bool use_x = std::abs(int64_t(c.y) - p.y) < std::abs(int64_t(c.x) - p.x);
    const int32_t pa = use_x ? p.x : p.y, ca = use_x ? c.x : c.y, na = use_x ? n.x : n.y;
    // These find which point lies between the other two on the chosen axis, and that one is
    // measured against their line. With p = 0 and c = 10, n = 4 measures n, n = 20 measures c and
    // n = -5 measures p.
    const bool beyond_p = (ca < pa) != (pa < na);
    const bool beyond_c = (pa < ca) == (ca < na);
    double measure;
    if (beyond_p && !beyond_c)
        measure = line_dist2(n, p, c);
    else if (beyond_c)
        measure = line_dist2(c, p, n);
    else
        measure = line_dist2(p, c, n);
    return tolerance * tolerance > measure;
}

std::vector<IPoint> reduce_contour(const std::vector<IPoint>& closed, double tolerance) {
    std::vector<IPoint> pts = closed;
    if (pts.size() >= 2 && pts.back() == pts.front()) pts.pop_back();
    const size_t n = pts.size();
    if (n < 3) return {};
    std::vector<size_t> next(n), prev(n);
    std::vector<uint8_t> settled(n, 0);
    for (size_t i = 0; i < n; ++i) {
        next[i] = (i + 1) % n;
        prev[i] = (i + n - 1) % n;
    }
    auto unlink = [&](size_t i) {
        next[prev[i]] = next[i];
        prev[next[i]] = prev[i];
    };
    const double t2 = tolerance * tolerance;
    size_t left = n;
    size_t cur = 0;
    for (;;) {
        const size_t p = prev[cur], c = cur, nx = next[cur];
        if (nx == p) break;  // two corners left
        // Inclusive, so coincident corners merge even at tolerance 0, while within_tolerance is
        // strict and passes nothing there.
        if (dist2(pts[c], pts[p]) <= t2) {
            unlink(c);
            left -= 1;
            settled[p] = 0;
            cur = p;
        } else if (dist2(pts[p], pts[nx]) <= t2) {  // a spike out and back
            unlink(c);
            // In a ring of three this leaves one corner linked to itself, which the nx == p test
            // also catches.
            unlink(nx);
            left -= 2;
            settled[p] = 0;
            cur = p;
        } else if (within_tolerance(pts[p], pts[c], pts[nx], tolerance)) {
            unlink(c);
            left -= 1;
            settled[p] = 0;
            cur = p;
        } else {
            settled[c] = 1;
            cur = nx;
        }
        if (settled[cur]) break;
    }
    if (left <= 2) return {};
    std::vector<IPoint> out;
    out.reserve(left + 1);
    size_t i = cur;
    do {
        out.push_back(pts[i]);
        i = next[i];
    } while (i != cur);
    // The closing repeat makes a triangle four points long; the start can be another corner than
    // the input's.
    out.push_back(pts[cur]);
    return out;
}

}  // namespace kr::phys

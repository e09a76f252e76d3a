/*
 * Splits integer contours with holes into convex polygons of limited size. Each contour becomes an
 * open ring with a fixed direction, and each hole goes to the smallest outer ring around it. Holes
 * are joined to their ring by doubled bridge edges, so ear clipping can treat the result as one
 * simple ring. The triangles are then merged greedily while they stay convex. Triangles and merged
 * pieces are indices into the bridged ring until the last step turns them into points, so that
 * ring must not change in between.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "physics/convex_decompose_steps.h"

namespace kr::phys {

namespace {

// Compared with cross products, which are twice a triangle's area. A corner at or below it counts
// as flat or reflex.
constexpr double kEarEps = 1e-12;
// Also twice an area; smaller pieces are dropped from the result.
constexpr double kMinArea2 = 1e-9;
constexpr int kMaxRemovals = 100000;  // keeps degenerate rings finite

// Twice the signed area of the triangle, positive for a left turn with y pointing up. (0,0),
// (4,0), (0,3) gives 12.
double cross3(DPoint a, DPoint b, DPoint c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Used for points already known to lie on the line through a and b, where being in the box means
// being on the segment.
bool in_box(DPoint p, DPoint a, DPoint b) {
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

bool crosses_ring(DPoint a, DPoint b, const std::vector<DPoint>& ring) {
    for (size_t i = 0; i < ring.size(); ++i)
        if (segments_cross(a, b, ring[i], ring[(i + 1) % ring.size()])) return true;
    return false;
}

// An empty ring gives minus infinity and so sorts behind all others.
double max_x(const std::vector<DPoint>& ring) {
    double m = -std::numeric_limits<double>::infinity();
    for (const DPoint& p : ring) m = std::max(m, p.x);
    return m;
}

}  // namespace

// Segments with a common end point don't count as crossing. Bridges need this, since they end at a
// corner where two ring edges meet.
bool segments_cross(DPoint a1, DPoint a2, DPoint b1, DPoint b2) {
    if (a1 == b1 || a1 == b2 || a2 == b1 || a2 == b2) return false;
    const double d1 = cross3(b1, b2, a1), d2 = cross3(b1, b2, a2);
    const double d3 = cross3(a1, a2, b1), d4 = cross3(a1, a2, b2);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    // Reached without a proper crossing. A zero cross product means the point is on the other
    // segment's line, so touching and overlapping are caught here.
    return (d1 == 0 && in_box(a1, b1, b2)) || (d2 == 0 && in_box(a2, b1, b2)) || (d3 == 0 && in_box(b1, a1, a2)) ||
           (d4 == 0 && in_box(b2, a1, a2));
}

// Counts the edges to the right of p; an odd number means inside. For (2,2) in a square from 0 to
// 4 just the edge at x = 4 counts. An empty ring gives false.
bool point_in_polygon(DPoint p, const std::vector<DPoint>& ring) {
    bool inside = false;
    const size_t n = ring.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const DPoint& a = ring[j];
        const DPoint& b = ring[i];
        // Exactly one end must be below p. A corner level with p is thus not counted twice, and
        // horizontal edges are skipped, which keeps the division below from having a zero divisor.
        if ((a.y < p.y) != (b.y < p.y)) {
            const double x_at = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x_at) inside = !inside;
        }
    }
    return inside;
}

// Turns a ring and its holes into one ring by cutting a bridge to each hole. Holes are taken from
// right to left, and since the ring is replaced each time, a later hole can attach to a corner of
// an earlier one. Outer ring and holes must run in opposite directions.
std::vector<DPoint> bridge_holes(std::vector<DPoint> ring, std::vector<std::vector<DPoint>> holes) {
    std::stable_sort(holes.begin(), holes.end(),
                     [](const std::vector<DPoint>& a, const std::vector<DPoint>& b) { return max_x(a) > max_x(b); });
    for (const std::vector<DPoint>& hole : holes) {
        if (hole.empty()) continue;
        size_t m = 0;
        for (size_t i = 1; i < hole.size(); ++i)
            if (hole[i].x > hole[m].x) m = i;
        const DPoint mp = hole[m];
        size_t best = ring.size();
        double best_d = std::numeric_limits<double>::infinity();
        for (size_t v = 0; v < ring.size(); ++v) {
            const double dx = ring[v].x - mp.x, dy = ring[v].y - mp.y;
            const double d = dx * dx + dy * dy;
            // The cheap distance test comes first, so visibility is checked just for corners that
            // would be nearer than the best so far.
            if (d >= best_d) continue;
            if (crosses_ring(mp, ring[v], ring) || crosses_ring(mp, ring[v], hole)) continue;
            best_d = d;
            best = v;
        }
        if (best == ring.size()) continue;  // no ring corner sees the hole: it stays filled
        std::vector<DPoint> spliced(ring.begin(), ring.begin() + std::ptrdiff_t(best) + 1);
        // Goes once round the hole and repeats its first corner, then the ring corner is repeated
        // as well. A ring of 4 and a hole of 3 give 4 + 3 + 2 = 9 corners.
        for (size_t k = 0; k <= hole.size(); ++k) spliced.push_back(hole[(m + k) % hole.size()]);
        spliced.push_back(ring[best]);
        spliced.insert(spliced.end(), ring.begin() + std::ptrdiff_t(best) + 1, ring.end());
        ring = std::move(spliced);
    }
    return ring;
}

// Cuts off one corner at a time and returns triangles as indices into ring, which must have a
// positive area sum. A ring of n corners gives at most n - 2 triangles, and fewer than 3 corners
// give none.
std::vector<std::array<int, 3>> ear_clip(const std::vector<DPoint>& ring) {
    std::vector<std::array<int, 3>> tris;
    std::vector<int> idx(ring.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = int(i);
    int removals = 0;
    while (idx.size() > 3 && removals < kMaxRemovals) {
        const size_t m = idx.size();
        bool clipped = false;
        size_t flattest = 0;
        double flattest_cross = std::numeric_limits<double>::infinity();
        for (size_t pos = 0; pos < m && !clipped; ++pos) {
            const size_t pp = (pos + m - 1) % m, np = (pos + 1) % m;
            const DPoint a = ring[size_t(idx[pp])], b = ring[size_t(idx[pos])], c = ring[size_t(idx[np])];
            const double cr = cross3(a, b, c);
            // Remembers the flattest corner in case no ear is found in this pass.
            if (std::abs(cr) < flattest_cross) {
                flattest_cross = std::abs(cr);
                flattest = pos;
            }
            if (!(cr > kEarEps)) continue;
            bool ear = true;
            for (size_t q = 0; q < m && ear; ++q) {
                if (q == pp || q == pos || q == np) continue;
                const DPoint p = ring[size_t(idx[q])];
                // Bridging doubles corners; a copy of a corner of this triangle does not block it.
                if (p == a || p == b || p == c) continue;
                // Points on the border of the triangle block the ear too, not just those inside.
                ear = !(cross3(a, b, p) >= 0 && cross3(b, c, p) >= 0 && cross3(c, a, p) >= 0);
            }
            if (!ear) continue;
            tris.push_back({idx[pp], idx[pos], idx[np]});
            idx.erase(idx.begin() + std::ptrdiff_t(pos));
            clipped = true;
        }
        // Without an ear the flattest corner is dropped and yields no triangle. This changes the
        // shape least and makes the ring shrink on each pass.
        if (!clipped) idx.erase(idx.begin() + std::ptrdiff_t(flattest));
        ++removals;
    }
    // The last three corners need the same test, since what remains may be flat.
    if (idx.size() == 3 && cross3(ring[size_t(idx[0])], ring[size_t(idx[1])], ring[size_t(idx[2])]) > kEarEps)
        tris.push_back({idx[0], idx[1], idx[2]});
    return tris;
}

// Merges neighbouring pieces while the result is convex and has at most max_corners corners.
// Triangles are taken over as they are, even if max_corners is below 3.
std::vector<std::vector<int>> merge_convex(const std::vector<DPoint>& ring,
                                           const std::vector<std::array<int, 3>>& triangles, unsigned max_corners) {
    std::vector<std::vector<int>> polys;
    polys.reserve(triangles.size());
    for (const auto& t : triangles) polys.push_back({t[0], t[1], t[2]});

    // Turns slightly below zero are tolerated, so straight corners are allowed and rounding
    // doesn't prevent a merge.
    auto convex = [&](const std::vector<int>& p) {
        const size_t n = p.size();
        for (size_t i = 0; i < n; ++i)
            if (cross3(ring[size_t(p[i])], ring[size_t(p[(i + 1) % n])], ring[size_t(p[(i + 2) % n])]) < -kEarEps)
                return false;
        return true;
    };
    // Tries to merge Q into P across a shared edge; true when accepted.
    auto try_merge = [&](std::vector<int>& P, const std::vector<int>& Q) {
        const size_t np = P.size(), nq = Q.size();
        for (size_t f = 0; f < np; ++f) {
            const int a = P[f], b = P[(f + 1) % np];
            for (size_t g = 0; g < nq; ++g) {
                // Both pieces run in the same direction, so a shared edge appears reversed in Q.
                // Corners are compared by index, so two copies of a bridge corner count as
                // different.
                if (Q[g] != b || Q[(g + 1) % nq] != a) continue;
                std::vector<int> cand;
                cand.reserve(np + nq - 2);
                // Takes P from b round to a, then the corners of Q that aren't on the edge. P =
                // 0,1,2 and Q = 0,2,3 share the edge between 2 and 0 and give 0,1,2,3.
                for (size_t k = 1; k <= np; ++k) cand.push_back(P[(f + k) % np]);
                for (size_t k = 2; k < nq; ++k) cand.push_back(Q[(g + k) % nq]);
                if (convex(cand)) {
                    P = std::move(cand);
                    return true;
                }
            }
        }
        return false;
    };

    auto try_pair = [&](size_t p, size_t q) {
        // The two corners of the shared edge are counted once, so two triangles give 3 + 3 - 2 =
        // 4. The size is tested first because it is cheaper than the merge.
        if (polys[p].size() + polys[q].size() - 2 > max_corners || !try_merge(polys[p], polys[q])) return false;
        // q is behind p in both callers, so erasing it doesn't shift p.
        polys.erase(polys.begin() + std::ptrdiff_t(q));
        return true;
    };
    // The first pair in list order that merges is taken each time. A pair
    // that failed stays failed while both polygons are unchanged, so after a
    // merge into P only the pairs ending at P are tried again before the scan
    // goes on from P itself: the same merges as restarting from the front.
    size_t changed = 0;
    bool any_change = false;
    for (;;) {
        bool merged = false;
        if (any_change) {
            // Earlier pieces failed with the old shape of this one but may fit the new one. If one
            // does, it becomes the changed piece and the check starts again from there.
            for (size_t x = 0; x < changed && !merged; ++x) {
                if (try_pair(x, changed)) {
                    changed = x;
                    merged = true;
                }
            }
        }
        for (size_t p = any_change ? changed : 0; p < polys.size() && !merged; ++p) {
            for (size_t q = p + 1; q < polys.size() && !merged; ++q) {
                if (try_pair(p, q)) {
                    changed = p;
                    merged = true;
                }
            }
        }
        // Each merge removes one piece, so this point is reached after fewer rounds than there
        // were triangles, plus the final one.
        if (!merged) break;
        any_change = true;
    }
    return polys;
}

std::vector<ConvexPolygon> earclip_decompose(const std::vector<std::vector<IPoint>>& contours,
                                             const std::vector<bool>& hole_flags, unsigned max_corners) {
    std::vector<std::vector<DPoint>> outers, holes;
    for (size_t i = 0; i < contours.size(); ++i) {
        const std::vector<IPoint>& c = contours[i];
        std::vector<DPoint> ring;
        // A contour may repeat its first point at the end; the copy is dropped because the rings
        // here close by themselves.
        const size_t n = (c.size() >= 2 && c.back() == c.front()) ? c.size() - 1 : c.size();
        for (size_t k = 0; k < n; ++k) ring.push_back({double(c[k].x), double(c[k].y)});
        // Rings with fewer than three corners or no area have no inside and no direction, so they
        // are skipped.
        if (ring.size() < 3) continue;
        const double sum = signed_area2(ring);
        if (sum == 0.0) continue;
        // A contour without an entry in hole_flags counts as an outer ring.
        const bool hole = i < hole_flags.size() && hole_flags[i];
        // Outer rings end with a positive sum, holes with a negative one.
        if (hole == (sum > 0.0)) std::reverse(ring.begin(), ring.end());
        (hole ? holes : outers).push_back(std::move(ring));
    }

    std::vector<std::vector<std::vector<DPoint>>> holes_of(outers.size());
    std::vector<double> areas(outers.size());
    for (size_t o = 0; o < outers.size(); ++o) areas[o] = signed_area2(outers[o]);
    // Among the outer rings that contain the hole's first corner, the smallest wins. With area
    // sums of 200 and 32 a hole inside both goes to the ring with 32. A hole outside all of them
    // is dropped.
    for (std::vector<DPoint>& hole : holes) {
        size_t best = outers.size();
        for (size_t o = 0; o < outers.size(); ++o)
            if (point_in_polygon(hole[0], outers[o]) && (best == outers.size() || areas[o] < areas[best])) best = o;
        if (best < outers.size()) holes_of[best].push_back(std::move(hole));
    }

    std::vector<ConvexPolygon> out;
    for (size_t o = 0; o < outers.size(); ++o) {
        const std::vector<DPoint> ring =
            holes_of[o].empty() ? outers[o] : bridge_holes(outers[o], std::move(holes_of[o]));
        for (const std::vector<int>& poly : merge_convex(ring, ear_clip(ring), max_corners)) {
            std::vector<DPoint> corners;
            corners.reserve(poly.size());
            for (int i : poly) corners.push_back(ring[size_t(i)]);
            // Merging can leave corners on straight edges. They are removed before the size test,
            // which then discards pieces with too few corners or hardly any area.
            corners = drop_collinear(corners, kEarEps);
            if (corners.size() >= 3 && signed_area2(corners) > kMinArea2) out.push_back(std::move(corners));
        }
    }
    return out;
}

}  // namespace kr::phys

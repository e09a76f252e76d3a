/*
 * Checks how a pixel mask is cut into convex polygons, both as a whole through decompose_mask and
 * in its single steps. Masks are drawn as text or generated from seeds, and a switch selects ear
 * clipping or tessellation for the same mask. expect_sound_pieces holds the rules that results on
 * either path must keep, and the tests add exact areas, coverage or corners where those are known.
 * The last tests feed hand-made contours straight to the hole bridging and contour reduction
 * steps.
 */
#include "physics/convex_decompose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "physics/convex_decompose_steps.h"
#include "physics/physics_switches.h"
#include "switch_guard.h"

namespace {

using kr::phys::ConvexPolygon;
using kr::phys::DPoint;

constexpr unsigned kMaxCorners = 6;

// One byte per pixel, row after row, with y growing downwards through the text rows. solid does no
// range check, so x and y must lie inside the mask.
struct Mask {
    int w = 0, h = 0;
    std::vector<unsigned char> bytes;
    bool solid(int x, int y) const { return bytes[size_t(y) * w + x] != 0; }
};

// The width is taken from the first row, so there must be at least one row and all rows must be
// equally long.
Mask mask_of(const std::vector<std::string>& rows) {
    Mask m{int(rows[0].size()), int(rows.size()), {}};
    for (const std::string& r : rows)
        for (char c : r) m.bytes.push_back(c == '#' ? 1 : 0);
    return m;
}

// Turns ear clipping on or off for the life of the object.
struct EarclipSwitch : kr::test::SwitchGuard<bool> {
    // The switch is shared, so the object must be alive while decompose_mask runs. The guard puts
    // the old value back, which keeps one test from changing the path of the next.
    explicit EarclipSwitch(bool on) : SwitchGuard(kr::physics_switches().earclip, on) {}
};

// Twice the signed area of the triangle p, c, n. For (0, 0), (1, 0), (1, 1) it is 1, and it is 0
// when the three lie on a line.
double cross(DPoint p, DPoint c, DPoint n) { return (n.y - p.y) * (c.x - p.x) - (n.x - p.x) * (c.y - p.y); }

// Expects a convex polygon with positive signed area. A point on an edge gives 0 and counts as
// outside: in the square from (0, 0) to (4, 4), the point (4, 2) fails at the second edge.
// Neighbouring pieces therefore do not both claim a point on their shared edge.
bool strictly_inside(DPoint q, const ConvexPolygon& poly) {
    for (size_t i = 0; i < poly.size(); ++i) {
        const DPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        if ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x) <= 0) return false;
    }
    return true;
}

double total_area(const std::vector<ConvexPolygon>& polys) {
    double a = 0.0;
    // signed_area2 returns twice the area. Overlapping pieces would count twice, so a sum equal to
    // the mask's area speaks against both gaps and overlaps.
    for (const ConvexPolygon& p : polys) a += kr::phys::signed_area2(p) / 2.0;
    return a;
}

// Every polygon is a proper convex piece of the mask that leaves empty pixels empty.
void expect_sound_pieces(const Mask& m, const std::vector<ConvexPolygon>& polys, const std::string& what) {
    // A failed ASSERT here leaves only this helper, and the calling test goes on.
    ASSERT_FALSE(polys.empty()) << what;
    for (const ConvexPolygon& poly : polys) {
        ASSERT_GE(poly.size(), 3u) << what;
        ASSERT_LE(poly.size(), kMaxCorners) << what;
        EXPECT_GT(kr::phys::signed_area2(poly), 0.0) << what;
        const size_t n = poly.size();
        for (size_t i = 0; i < n; ++i) {
            // n is added before 1 is taken off because the index is unsigned: for i = 0 a bare i -
            // 1 would wrap round.
            const DPoint p = poly[(i + n - 1) % n], c = poly[i], q = poly[(i + 1) % n];
            const double cr = (c.x - p.x) * (q.y - p.y) - (c.y - p.y) * (q.x - p.x);
            // The small positive limit also rejects a corner on a straight line, which would use
            // up one of the allowed corners without shaping the piece.
            EXPECT_GT(cr, 1e-12) << what << ": corner " << i << " is not strictly convex";
            EXPECT_GT(std::abs(cross(p, c, q)), 1e-12) << what;
            EXPECT_TRUE(c.x >= 0 && c.x <= m.w && c.y >= 0 && c.y <= m.h) << what;
        }
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x)
                if (!m.solid(x, y)) {
                    // Only the pixel's centre is tested, so a simplified outline may cut across
                    // part of an empty pixel as long as it does not reach the middle.
                    EXPECT_FALSE(strictly_inside({x + 0.5, y + 0.5}, poly)) << what << " covers " << x << "," << y;
                }
    }
}

// At tolerance 1 outlines this small do not survive simplification, and the mask must still yield
// a shape. The rectangles start 0.3 inside the first pixel on the low sides and end on the full
// pixel edge on the high sides.
TEST(ConvexDecomposition, TinyMasksFallBackToRectangles) {
    struct Case {
        std::vector<std::string> rows;
        ConvexPolygon rect;
    };
    const std::vector<Case> cases{
        {{"#"}, {{0.3, 0.3}, {1, 0.3}, {1, 1}, {0.3, 1}}},
        {{"##", "##"}, {{0.3, 0.3}, {2, 0.3}, {2, 2}, {0.3, 2}}},
    };
    EarclipSwitch off(false);
    for (const Case& c : cases) {
        const Mask m = mask_of(c.rows);
        EXPECT_EQ(kr::phys::decompose_mask(m.bytes.data(), m.w, m.h, 1.0f, kMaxCorners),
                  std::vector<ConvexPolygon>{c.rect})
            << c.rows.size() << " rows";
    }
}

// Each rectangle takes a run along the row and then grows down while the whole run stays solid.
// Columns 0 and 1 are solid in rows 0 and 1 but not in row 2, which gives the first one. The
// pixels (2, 1) and (1, 2) are left over and get one each, again with the 0.3 inset.
TEST(ConvexDecomposition, RectanglesCoverRunsThenRows) {
    const Mask m = mask_of({"##.", "###", ".#."});
    const std::vector<ConvexPolygon> rects = kr::phys::rect_decompose(m.bytes.data(), m.w, m.h);
    const std::vector<ConvexPolygon> expected{
        {{0.3, 0.3}, {2, 0.3}, {2, 2}, {0.3, 2}},
        {{2.3, 1.3}, {3, 1.3}, {3, 2}, {2.3, 2}},
        {{1.3, 2.3}, {2, 2.3}, {2, 3}, {1.3, 3}},
    };
    EXPECT_EQ(rects, expected);
}

TEST(ConvexDecomposition, SolidSquareGoesToTheTessellator) {
    const Mask m = mask_of({"####", "####", "####", "####"});
    EarclipSwitch off(false);
    const std::vector<ConvexPolygon> polys = kr::phys::decompose_mask(m.bytes.data(), m.w, m.h, 1.0f, kMaxCorners);
    expect_sound_pieces(m, polys, "square");
    // The full area of 4 x 4 and corners at 0 and 4 only show that the tessellator made these
    // pieces, as the rectangle fallback would start at 0.3.
    EXPECT_DOUBLE_EQ(total_area(polys), 16.0);
    for (const ConvexPolygon& p : polys)
        for (const DPoint& c : p) EXPECT_TRUE((c.x == 0 || c.x == 4) && (c.y == 0 || c.y == 4));
}

TEST(ConvexDecomposition, LShapeAndRingOnBothPaths) {
    const Mask l_shape = mask_of({
        "####....",
        "####....",
        "####....",
        "####....",
        "########",
        "########",
        "########",
        "########",
    });
    const Mask ring = mask_of({
        "######",
        "#....#",
        "#....#",
        "#....#",
        "#....#",
        "######",
    });
    struct Case {
        const char* name;
        const Mask* mask;
        float tolerance;
    };
    // Each mask goes through both paths, and the switch object of one round is gone before the
    // next one sets it.
    for (bool earclip : {false, true}) {
        EarclipSwitch sw(earclip);
        for (const Case& c : {Case{"L", &l_shape, 1.0f}, Case{"ring", &ring, 1.0f}, Case{"ring exact", &ring, 0.0f}}) {
            const std::string what = std::string(c.name) + (earclip ? " (ear clipping)" : " (tessellation)");
            const std::vector<ConvexPolygon> polys =
                kr::phys::decompose_mask(c.mask->bytes.data(), c.mask->w, c.mask->h, c.tolerance, kMaxCorners);
            expect_sound_pieces(*c.mask, polys, what);
            if (c.mask == &l_shape) {
                // The L has an inward corner, so no single convex polygon can follow it.
                EXPECT_GE(polys.size(), 2u) << what;
            }
            // The ring has 6 x 6 - 4 x 4 = 20 solid pixels. Only tolerance 0 promises that area,
            // since simplification may move the outline.
            if (c.tolerance == 0.0f) {
                EXPECT_DOUBLE_EQ(total_area(polys), 20.0) << what;
            }
        }
    }
}

TEST(ConvexDecomposition, ExactPiecesTileRandomMasks) {
    // At tolerance 0 nothing is simplified away: the pieces cover every solid
    // pixel once and no empty one, on both paths.
    for (uint32_t seed : {7u, 99u, 2024u}) {
        Mask m{28, 22, std::vector<unsigned char>(28 * 22)};
        uint32_t s = seed;
        // Overlapping blobs leave holes, pockets and diagonal contacts.
        for (int blob = 0; blob < 9; ++blob) {
            // Unsigned arithmetic wraps round by definition, so a seed gives the same mask on
            // every run.
            s = s * 1664525u + 1013904223u;
            // The shifts leave the sign bit clear, so the remainders are not negative and the
            // centre lies inside the mask. The radius is between 2 and 5.
            const int cx = int(s >> 8) % m.w, cy = int(s >> 16) % m.h, r = 2 + int(s >> 24) % 4;
            // The first six blobs fill pixels and the last three clear them again, which is what
            // cuts the holes.
            const bool fill = blob < 6;
            for (int y = 0; y < m.h; ++y)
                for (int x = 0; x < m.w; ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) m.bytes[size_t(y) * m.w + x] = fill;
        }
        double solid = 0.0;
        for (unsigned char b : m.bytes) solid += b;
        for (bool earclip : {false, true}) {
            EarclipSwitch sw(earclip);
            const std::string what = "seed " + std::to_string(seed) + (earclip ? " (ear clipping)" : " (tessellation)");
            const std::vector<ConvexPolygon> polys =
                kr::phys::decompose_mask(m.bytes.data(), m.w, m.h, 0.0f, kMaxCorners);
            expect_sound_pieces(m, polys, what);
            EXPECT_NEAR(total_area(polys), solid, 1e-6) << what;
            for (int y = 0; y < m.h; ++y)
                for (int x = 0; x < m.w; ++x) {
                    int covers = 0;
                    // The sample point is off the pixel's centre because 45-degree edges between
                    // pixel corners run through centres. A point on such an edge is strictly
                    // inside neither neighbour and would count as uncovered.
                    for (const ConvexPolygon& p : polys) covers += strictly_inside({x + 0.37, y + 0.61}, p);
                    EXPECT_EQ(covers, m.solid(x, y) ? 1 : 0) << what << " at " << x << "," << y;
                }
        }
    }
}

// With no solid pixel there is no outline, and the rectangle fallback must not invent a piece
// either.
TEST(ConvexDecomposition, EmptyMaskGivesNothing) {
    const Mask m = mask_of({"...", "..."});
    for (bool earclip : {false, true}) {
        EarclipSwitch sw(earclip);
        for (float tol : {0.0f, 1.0f})
            EXPECT_TRUE(kr::phys::decompose_mask(m.bytes.data(), m.w, m.h, tol, kMaxCorners).empty());
    }
}

// A polygon needs three corners to enclose an area, so a limit of 2 can never be met and is
// refused with an exception.
TEST(ConvexDecomposition, RejectsCornerLimitBelowThree) {
    const Mask m = mask_of({"###", "###", "###"});
    EXPECT_THROW(kr::phys::decompose_mask(m.bytes.data(), m.w, m.h, 1.0f, 2), std::invalid_argument);
}

TEST(ConvexDecomposition, EarClippingLeavesOutAHoleNoCornerCanSee) {
    // The hole's rightmost corner lies on the ring's right edge between two
    // other hole corners: every bridge from it touches an edge, so the ring
    // stays as it is and the hole is filled.
    const std::vector<DPoint> ring{{10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const std::vector<DPoint> hole{{10, 5}, {10, 2}, {4, 5}, {10, 8}};
    EXPECT_EQ(kr::phys::bridge_holes(ring, {hole}), ring);

    // A hole that some corner sees is spliced in at the nearest one.
    const std::vector<DPoint> inner{{6, 4}, {4, 4}, {4, 6}, {6, 6}};
    const std::vector<DPoint> bridged = kr::phys::bridge_holes(ring, {inner});
    // The hole's corner (6, 4) is sqrt(32) from (10, 0) and sqrt(52) from (10, 10). The path goes
    // from (10, 0) to the hole, once round it and back, so both ends of the bridge appear twice: 4
    // + 4 + 2 = 10 points.
    EXPECT_EQ(bridged, (std::vector<DPoint>{
                           {10, 0}, {6, 4}, {4, 4}, {4, 6}, {6, 6}, {6, 4}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    // Pieces are lists of indices into bridged and not points, because the bridge's ends occur
    // twice with equal coordinates and could not be told apart.
    const std::vector<std::vector<int>> pieces =
        kr::phys::merge_convex(bridged, kr::phys::ear_clip(bridged), kMaxCorners);
    double area = 0.0;
    for (const std::vector<int>& p : pieces) {
        std::vector<DPoint> corners;
        for (int i : p) corners.push_back(bridged[size_t(i)]);
        area += kr::phys::signed_area2(corners) / 2.0;
    }
    // The ring's 10 x 10 less the hole's 2 x 2 leaves 96, so the doubled bridge edge adds no area
    // and the hole stays open.
    EXPECT_DOUBLE_EQ(area, 96.0);
}

TEST(ConvexDecomposition, ReduceContourDropsStaircaseCorners) {
    using kr::phys::IPoint;
    // A 2 x 2 block's square loses two opposite corners and vanishes; a 3 x 3 square stays.
    EXPECT_TRUE(kr::phys::reduce_contour({{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}, 1.415).empty());
    // Contours are closed, with the first point repeated at the end. A corner of the 3 x 3 square
    // lies 3 / sqrt(2) = 2.12 from the diagonal between its neighbours, above the limit of 1.415.
    // In the 2 x 2 square it is 1.414, just below, so those corners go.
    EXPECT_EQ(kr::phys::reduce_contour({{0, 0}, {0, 3}, {3, 3}, {3, 0}, {0, 0}}, 1.415),
              (std::vector<IPoint>{{0, 0}, {0, 3}, {3, 3}, {3, 0}, {0, 0}}));
    // A corner one step off a straight run goes.
    EXPECT_EQ(kr::phys::reduce_contour({{0, 0}, {0, 10}, {5, 11}, {10, 10}, {10, 0}, {0, 0}}, 1.415),
              (std::vector<IPoint>{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}));
}

}  // namespace

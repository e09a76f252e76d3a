// Narrow phase: manifolds of piece pairs and polygon set-up.
#include <stdexcept>

#include <gtest/gtest.h>

#include "physics/cpu/manifold.h"
#include "world_builders.h"

namespace kerva::cpu {
namespace {

using namespace testing;

// The local centre is the zero vector, so the shape's own origin lands on (x, y).
Xform at(double x, double y, double angle = 0.0) { return xform_from_centre({x, y}, angle, {}); }

// Both radii are 0.5, so a gap of 0 puts the centres exactly 1.0 apart. That still counts as
// touching, while a gap of 1e-9 gives no point.
TEST(CpuWorldNarrowPhase, CirclesTouchingExactlyGiveOnePointAndApartNone) {
    struct Case {
        double gap;
        int points;
    };
    for (const Case c : {Case{0.0, 1}, Case{1e-9, 0}, Case{-0.1, 1}}) {
        const ContactManifold m = compute_manifold(circle_piece(0.5), at(0, 0), circle_piece(0.5), at(1.0 + c.gap, 0));
        EXPECT_EQ(m.point_count, c.points) << "gap " << c.gap;
        if (m.point_count == 1) {
            EXPECT_EQ(m.type, ManifoldType::circles);
            // Two circles can meet at one point only, so its id needs no feature and the key is 0.
            EXPECT_EQ(m.points[0].id.key(), 0u);
        }
    }
}

TEST(CpuWorldNarrowPhase, PolygonReferenceFaceStaysOnAWithinTolerance) {
    // A small box tilted by a tiny angle on a wide box: the wide box's face
    // separates slightly more, and only beyond the tolerance does it become
    // the reference.
    const FixturePiece small = box_piece(0.5, 0.5);
    const FixturePiece wide = box_piece(2.0, 0.5);
    const Xform xw = at(0, 0);
    bool saw_within_tolerance = false;
    bool saw_beyond_tolerance = false;
    // The small box's lower side lies 0.01 inside the wide box. For small angles sb - sa is about
    // 1.5 times the angle: the small box's face loses 2 per radian at the wide box's far corner,
    // the wide box's face only 0.5. So 1.5e-4 gives about 0.000225, within the tolerance, and 1e-3
    // gives about 0.0015, beyond it.
    for (const double angle : {0.0, 1e-4, 1.5e-4, 1e-3, 1e-2}) {
        const Xform xs = at(0, -0.99, angle);
        const double sa = max_face_separation(make_convex_polygon(small), xs, make_convex_polygon(wide), xw).separation;
        const double sb = max_face_separation(make_convex_polygon(wide), xw, make_convex_polygon(small), xs).separation;
        const double diff = sb - sa;
        const ContactManifold m = compute_manifold(small, xs, wide, xw);
        ASSERT_GT(m.point_count, 0);
        const bool beyond = diff > 0.0005000000237487257;
        EXPECT_EQ(m.type, beyond ? ManifoldType::face_b : ManifoldType::face_a) << "angle " << angle;
        saw_within_tolerance |= !beyond && diff > 0.0;
        saw_beyond_tolerance |= beyond;
    }
    // These two flags prove that the angles reached both sides of the tolerance. Without them the
    // loop could pass with one branch never tried.
    EXPECT_TRUE(saw_within_tolerance);
    EXPECT_TRUE(saw_beyond_tolerance);
}

// The half heights add up to 1.0 and the centres are 0.99 apart, so the boxes overlap by 0.01. The
// small box lies towards negative y, hence the normal of -1.
TEST(CpuWorldNarrowPhase, BoxOnGroundGivesTwoPointsWithStableIds) {
    const ContactManifold m = compute_manifold(box_piece(10, 0.5), at(0, 0), box_piece(0.5, 0.5), at(0, -0.99));
    ASSERT_EQ(m.point_count, 2);
    EXPECT_EQ(m.type, ManifoldType::face_a);
    EXPECT_DOUBLE_EQ(m.local_normal.y, -1.0);
    EXPECT_FALSE(m.points[0].id == m.points[1].id);
    // A sideways shift of 0.01 leaves the same features in contact, so both ids must come back
    // unchanged and in the same order.
    const ContactManifold again = compute_manifold(box_piece(10, 0.5), at(0, 0), box_piece(0.5, 0.5), at(0.01, -0.99));
    EXPECT_EQ(again.points[0].id, m.points[0].id);
    EXPECT_EQ(again.points[1].id, m.points[1].id);
}

// The centre is 0.5 behind each face, so the separations tie at -0.5. Face 0 of box_piece runs
// from (-0.5, -0.5) to (0.5, -0.5), which gives the normal (0, -1) and the midpoint (0, -0.5)
// checked below.
TEST(CpuWorldNarrowPhase, CircleInsidePolygonTakesFirstFaceOfLargestSeparation) {
    // Centre at the middle: all four faces are equally far; face 0 wins.
    const ContactManifold m =
        manifold_polygon_circle(make_convex_polygon(box_piece(0.5, 0.5)), at(0, 0), CircleShape{{0, 0}, 0.1}, at(0, 0));
    ASSERT_EQ(m.point_count, 1);
    EXPECT_EQ(m.type, ManifoldType::face_a);
    EXPECT_EQ(m.local_normal.y, -1.0);
    EXPECT_EQ(m.local_point.x, 0.0);
    EXPECT_EQ(m.local_point.y, -0.5);
}

TEST(CpuWorldNarrowPhase, EdgeChainReportsCircleOnce) {
    // Two edges (-1,0)-(0,0) and (0,0)-(1,0); a circle just left of the
    // shared vertex, below the line, belongs to the first edge.
    EdgeShape second{{0, 0}, {1, 0}, 0.0, {-1, 0}, {2, 0}, true, true};
    EdgeShape first{{-1, 0}, {0, 0}, 0.0, {-2, 0}, {1, 0}, true, true};
    // The centre is sqrt(0.05² + 0.1²) = 0.112 from the shared vertex, less than the radius 0.2,
    // so on distance alone both edges would report it.
    const CircleShape c{{-0.05, 0.1}, 0.2};
    EXPECT_EQ(manifold_edge_circle(second, at(0, 0), c, at(0, 0)).point_count, 0);
    EXPECT_EQ(manifold_edge_circle(first, at(0, 0), c, at(0, 0)).point_count, 1);
    // Without a known neighbour the second edge has nothing to leave the circle to and reports the
    // vertex contact itself.
    second.has_p0 = false;
    EXPECT_EQ(manifold_edge_circle(second, at(0, 0), c, at(0, 0)).point_count, 1);
}

TEST(CpuWorldNarrowPhase, EdgeAgainstPolygon) {
    FixturePiece edge;
    edge.vertices = {{-5, 0}, {5, 0}};
    // The box's lower side is at y = -0.49 + 0.5 = 0.01, just past the edge's line. At -0.6,
    // further down, it ends 0.1 short of the line and no point remains.
    const ContactManifold m = compute_manifold(edge, at(0, 0), box_piece(0.5, 0.5), at(0, -0.49));
    ASSERT_EQ(m.point_count, 2);
    EXPECT_EQ(m.type, ManifoldType::face_a);
    EXPECT_FALSE(m.points[0].id == m.points[1].id);
    EXPECT_EQ(compute_manifold(edge, at(0, 0), box_piece(0.5, 0.5), at(0, -0.6)).point_count, 0);
}

TEST(CpuWorldNarrowPhase, ZeroLengthEdgeIsRefusedAndSliverHasNoValidMass) {
    FixturePiece degenerate = box_piece(0.5, 0.5);
    // Two equal neighbouring corners make a side of length zero, which has no direction to take a
    // normal from.
    degenerate.vertices[1] = degenerate.vertices[0];
    EXPECT_THROW(make_convex_polygon(degenerate), std::invalid_argument);

    // The area 5e-10 at density 2 gives a mass of 1e-9. The mass is still reported, but the centre
    // stays at zero, so callers must look at valid and not at the mass.
    const PolygonMass sliver = compute_polygon_mass({{0, 0}, {1, 0}, {2, 1e-9}}, 2.0);
    EXPECT_FALSE(sliver.valid);
    EXPECT_EQ(sliver.centre.x, 0.0);
    EXPECT_NE(sliver.mass, 0.0);

    const PolygonMass unit = compute_polygon_mass(box_piece(0.5, 0.5, {1, 0}).vertices, 2.0);
    EXPECT_TRUE(unit.valid);
    EXPECT_NEAR(unit.mass, 2.0, 1e-6);
    EXPECT_NEAR(unit.centre.x, 1.0, 1e-6);
    // The box has 2 (1² + 1²) / 12 = 2/6 about its own centre, and its distance of 1 from the
    // origin adds 2 x 1².
    EXPECT_NEAR(unit.inertia, 2.0 / 6.0 + 2.0, 1e-6);  // about the origin
}

}  // namespace
}  // namespace kerva::cpu

// Manifolds of circle, edge and polygon pairs, polygon set-up and polygon mass.
#include <limits>
#include <stdexcept>

#include "physics/cpu/manifold.h"

namespace kerva::cpu {
namespace {

constexpr double epsilon = 1.1920928955078125e-7;
constexpr double reference_face_tolerance = 0.0005000000237487257;
constexpr double edge_polygon_radius = 0.019999999552965164;
constexpr double relative_axis_tolerance = 0.9800000190734863;
constexpr double absolute_axis_tolerance = 0.0010000000474974513;
constexpr double angular_tolerance = 0.034906585885130445;
constexpr double largest_float = 3.4028234663852886e38;
constexpr double one_third = 0.3333333432674408;
constexpr double one_twelfth = 0.0833333358168602;

ContactId make_id(int index_a, int index_b, std::uint8_t type_a, std::uint8_t type_b) {
    return {std::uint8_t(index_a), std::uint8_t(index_b), type_a, type_b};
}

// The face searches index normals by vertex, so the counts must match.
bool polygon_usable(const ConvexPolygon& p) { return p.vertices.size() >= 3 && p.normals.size() == p.vertices.size(); }

ContactManifold one_point(ManifoldType type, Vec2 local_normal, Vec2 local_point, Vec2 point, ContactId id) {
    ContactManifold m;
    m.point_count = 1;
    m.type = type;
    m.local_normal = local_normal;
    m.local_point = local_point;
    m.points[0] = {point, id};
    return m;
}

}  // namespace

// Swaps the roles of a and b, for manifolds whose reference face lies on b.
ContactId exchanged_features(ContactId id) { return {id.index_b, id.index_a, id.type_b, id.type_a}; }

// Takes the normal to the right of each edge, which points outward only for counter-clockwise
// vertices: the edge (0, 0) to (2, 0) gets (0, -1).
ConvexPolygon make_convex_polygon(const FixturePiece& piece) {
    ConvexPolygon p;
    p.vertices = piece.vertices;
    p.radius = piece.radius;
    const std::size_t n = p.vertices.size();
    p.normals.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 e = p.vertices[(i + 1) % n] - p.vertices[i];
        const double len = std::hypot(e.x, e.y);
        // Two equal neighbouring vertices have no normal and would divide by zero below.
        if (len == 0.0) throw std::invalid_argument("degenerate polygon edge");
        p.normals[i] = {e.y / len, -e.x / len};
    }
    return p;
}

// Splits the polygon into triangles that share the vertex mean s, and sums their signed areas,
// centroids and inertias. Working relative to s keeps the numbers small for a polygon far from the
// origin.
PolygonMass compute_polygon_mass(const std::vector<Vec2>& vtx, double density) {
    PolygonMass out;
    const std::size_t n = vtx.size();
    if (n < 3) return out;
    // The reciprocal is rounded to float first, so a double division here would slightly change
    // the results.
    const double r = double(1.0f / float(n));
    Vec2 s;
    for (const Vec2& v : vtx) s += v;
    s = r * s;
    double area = 0.0;
    double inertia_sum = 0.0;
    Vec2 centre_sum;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 e1 = vtx[i] - s;
        const Vec2 e2 = vtx[(i + 1) % n] - s;
        const double d = cross(e1, e2);
        const double half = 0.5 * d;
        area += half;
        // A triangle with its apex at s has its centroid at a third of e1 + e2, weighted here by
        // its area.
        centre_sum += (half * one_third) * (e1 + e2);
        inertia_sum +=
            d * one_twelfth * (e1.x * e1.x + e1.x * e2.x + e2.x * e2.x + e1.y * e1.y + e1.y * e2.y + e2.y * e2.y);
    }
    out.mass = density * area;
    // Clockwise vertices give a negative area and fail this test, as does a sliver.
    if (area > epsilon) {
        out.centre = (1.0 / area) * centre_sum + s;
        // Moves the inertia from s to the centroid and on to the body origin in one expression.
        // For the unit square at density 1 the sum about s is 1/6, the centre is (0.5, 0.5) and
        // the result is 1/6 + 1/2 = 2/3.
        out.inertia = density * inertia_sum + out.mass * (length_sq(out.centre) - length_sq(out.centre - s));
        out.valid = true;
    }
    return out;
}

ContactManifold manifold_circle_circle(const CircleShape& a, const Xform& xa, const CircleShape& b, const Xform& xb) {
    const Vec2 pa = apply(xa, a.centre);
    const Vec2 pb = apply(xb, b.centre);
    const double r = a.radius + b.radius;
    // Exact touching counts as contact: radii 1 and 2 at distance 3 compare 9 with 9 and go on.
    if (length_sq(pb - pa) > r * r) return {};
    return one_point(ManifoldType::circles, {}, a.centre, b.centre, {});
}

// Works in the polygon's frame. It finds the face farthest below the circle's centre, then decides
// whether that face or one of its end vertices is nearest.
ContactManifold manifold_polygon_circle(const ConvexPolygon& p, const Xform& xa, const CircleShape& c,
                                        const Xform& xb) {
    if (!polygon_usable(p)) return {};
    const Vec2 q = apply_inverse(xa, apply(xb, c.centre));
    const double radius = p.radius + c.radius;
    const std::size_t n = p.vertices.size();
    double best = -largest_float;
    std::size_t face = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = dot(p.normals[i], q - p.vertices[i]);
        // One face with the centre beyond the combined radius separates the shapes, so the search
        // can stop.
        if (s > radius) return {};
        if (s > best) {
            best = s;
            face = i;
        }
    }
    const Vec2 p1 = p.vertices[face];
    const Vec2 p2 = p.vertices[(face + 1) % n];
    Vec2 normal;
    Vec2 point;
    // With the centre inside or on the boundary, the direction from a vertex is no use as a
    // normal, so the face normal is taken.
    if (best < epsilon) {
        normal = p.normals[face];
        point = 0.5 * (p1 + p2);
    } else if (dot(q - p1, p2 - p1) <= 0.0) {
        if (length_sq(q - p1) > radius * radius) return {};
        normal = normalized_guarded(q - p1, epsilon);
        point = p1;
    } else if (dot(q - p2, p1 - p2) <= 0.0) {
        if (length_sq(q - p2) > radius * radius) return {};
        normal = normalized_guarded(q - p2, epsilon);
        point = p2;
    } else {
        const Vec2 m = 0.5 * (p1 + p2);
        if (dot(q - m, p.normals[face]) > radius) return {};
        normal = p.normals[face];
        point = m;
    }
    // There is a single point, so a constant id is enough to match it from step to step.
    return one_point(ManifoldType::face_a, normal, point, c.centre, {});
}

ContactManifold manifold_edge_circle(const EdgeShape& edge, const Xform& xa, const CircleShape& c, const Xform& xb) {
    const Vec2 q = apply_inverse(xa, apply(xb, c.centre));
    const Vec2 p1 = edge.p1;
    const Vec2 p2 = edge.p2;
    const Vec2 e = p2 - p1;
    const double radius = edge.radius + c.radius;
    const double r2 = radius * radius;
    const double u = dot(p2 - q, e);
    // u and w are unnormalised weights of p1 and p2 whose sum is dot(e, e). Their signs tell
    // whether q lies before p1, beyond p2 or between them.
    const double w = dot(q - p1, e);

    if (w <= 0.0) {
        if (length_sq(q - p1) > r2) return {};
        // The centre lies over the preceding edge, which is left to make the contact; otherwise
        // both edges would report one at the shared vertex.
        if (edge.has_p0 && dot(p1 - edge.p0, p1 - q) > 0.0) return {};
        return one_point(ManifoldType::circles, {}, p1, c.centre, make_id(0, 0, feature_vertex, feature_vertex));
    }
    if (u <= 0.0) {
        if (length_sq(q - p2) > r2) return {};
        // The same rule at p2, for the edge that follows.
        if (edge.has_p3 && dot(edge.p3 - p2, q - p2) > 0.0) return {};
        return one_point(ManifoldType::circles, {}, p2, c.centre, make_id(1, 0, feature_vertex, feature_vertex));
    }
    // With p1 = (0, 0), p2 = (4, 0) and q = (1, 2), u is 12 and w is 4, so the projection is (1,
    // 0). A zero-length edge has w = 0 and has returned above, so the division is defined.
    const Vec2 proj = (1.0 / dot(e, e)) * (u * p1 + w * p2);
    if (length_sq(q - proj) > r2) return {};
    Vec2 n{-e.y, e.x};
    // The normal turns towards the circle, so an edge collides from both sides.
    if (dot(n, q - p1) < 0.0) n = -n;
    n = normalized_guarded(n, epsilon);
    return one_point(ManifoldType::face_a, n, p1, c.centre, make_id(0, 0, feature_face, feature_vertex));
}

// For a face of p1 the separation is the signed distance to the deepest vertex of p2; the largest
// over the faces is returned. A face at x = 1 facing right, against vertices at x = 0.8 and 1.8,
// gives -0.2, an overlap. Positive means a gap.
FaceSeparation max_face_separation(const ConvexPolygon& p1, const Xform& x1, const ConvexPolygon& p2, const Xform& x2) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    FaceSeparation best{-inf, 0};
    std::vector<Vec2> world2(p2.vertices.size());
    for (std::size_t j = 0; j < world2.size(); ++j) world2[j] = apply(x2, p2.vertices[j]);
    for (std::size_t i = 0; i < p1.vertices.size(); ++i) {
        const Vec2 n = rotate(x1, p1.normals[i]);
        const Vec2 v = apply(x1, p1.vertices[i]);
        double s = inf;
        for (const Vec2& w : world2) s = std::min(s, dot(n, w - v));
        // The strict comparison keeps the lowest face index on a tie, so the choice is repeatable.
        if (s > best.separation) best = {s, int(i)};
    }
    return best;
}

// Keeps the part of the segment on the inner side of the plane, where the signed distance is not
// positive.
ClipResult clip_to_side_plane(const ClipVertex& a, const ClipVertex& b, Vec2 normal, double offset, int cut_index) {
    ClipResult out;
    const double da = dot(normal, a.point) - offset;
    const double db = dot(normal, b.point) - offset;
    if (da <= 0.0) out.v[out.count++] = a;
    if (db <= 0.0) out.v[out.count++] = b;
    // Opposite signs mean that exactly one end was kept, so the crossing brings the count to two
    // and never past the array. Distances of 1 and -3 give t = 0.25.
    if (da * db < 0.0) {
        const double t = da / (da - db);
        out.v[out.count].point = a.point + t * (b.point - a.point);
        // The new point is named after the reference vertex whose side plane made the cut.
        out.v[out.count].id = make_id(cut_index, a.id.index_b, feature_vertex, feature_face);
        ++out.count;
    }
    return out;
}

// Tests the faces of both polygons for a gap, takes the face with the larger separation as
// reference, clips the incident face of the other polygon to its sides, and keeps the points near
// enough to it.
ContactManifold manifold_polygon_polygon(const ConvexPolygon& a, const Xform& xa, const ConvexPolygon& b,
                                         const Xform& xb) {
    if (!polygon_usable(a) || !polygon_usable(b)) return {};
    const double radius = a.radius + b.radius;
    const FaceSeparation sep_a = max_face_separation(a, xa, b, xb);
    if (sep_a.separation > radius) return {};
    const FaceSeparation sep_b = max_face_separation(b, xb, a, xa);
    if (sep_b.separation > radius) return {};

    // Polygon b must win by a margin, so that nearly equal separations do not switch the reference
    // face back and forth and change the contact ids. Values of -0.01 for a and -0.0098 for b keep
    // a.
    const bool flip = sep_b.separation > sep_a.separation + reference_face_tolerance;
    const ConvexPolygon& poly1 = flip ? b : a;
    const ConvexPolygon& poly2 = flip ? a : b;
    const Xform& x1 = flip ? xb : xa;
    const Xform& x2 = flip ? xa : xb;
    const int face = flip ? sep_b.face : sep_a.face;
    const int count1 = int(poly1.vertices.size());
    const int count2 = int(poly2.vertices.size());

    // Incident face: the face of poly2 most anti-parallel to the reference normal.
    const Vec2 ref_normal = rotate_inverse(x2, rotate(x1, poly1.normals[face]));
    int i1 = 0;
    double min_dot = largest_float;
    for (int i = 0; i < count2; ++i) {
        const double d = dot(ref_normal, poly2.normals[i]);
        if (d < min_dot) {
            min_dot = d;
            i1 = i;
        }
    }
    const int i2 = (i1 + 1) % count2;
    // While clipping, the reference polygon takes the a half of the id. The flip is undone when
    // the points are stored.
    const ClipVertex incident1{apply(x2, poly2.vertices[i1]), make_id(face, i1, feature_face, feature_vertex)};
    const ClipVertex incident2{apply(x2, poly2.vertices[i2]), make_id(face, i2, feature_face, feature_vertex)};

    const int face2 = (face + 1) % count1;
    const Vec2 k11 = poly1.vertices[face];
    const Vec2 k12 = poly1.vertices[face2];
    Vec2 t = k12 - k11;
    const double len = std::hypot(t.x, t.y);
    if (len == 0.0) return {};
    t = (1.0 / len) * t;

    ContactManifold m;
    m.type = flip ? ManifoldType::face_b : ManifoldType::face_a;
    m.local_normal = {t.y, -t.x};
    m.local_point = 0.5 * (k11 + k12);

    const Vec2 tw = rotate(x1, t);
    const Vec2 nw{tw.y, -tw.x};
    const Vec2 w11 = apply(x1, k11);
    const Vec2 w12 = apply(x1, k12);
    const double front = dot(nw, w11);
    // The side planes are pushed out by the combined radius, so points just past the ends of the
    // reference face survive.
    const double side1 = -dot(tw, w11) + radius;
    const double side2 = dot(tw, w12) + radius;

    const ClipResult c1 = clip_to_side_plane(incident1, incident2, -tw, side1, face);
    // With fewer than two points the incident face lies beyond this side plane.
    if (c1.count < 2) return {};
    const ClipResult c2 = clip_to_side_plane(c1.v[0], c1.v[1], tw, side2, face2);
    if (c2.count < 2) return {};

    for (int i = 0; i < 2; ++i) {
        const double separation = dot(nw, c2.v[i].point) - front;
        // A tilted face may lose one point or both here, so the manifold can hold 0, 1 or 2
        // points.
        if (separation <= radius) {
            ManifoldPoint& mp = m.points[m.point_count++];
            // Stored in the incident polygon's frame, while the normal and plane point are in the
            // reference polygon's.
            mp.local_point = apply_inverse(x2, c2.v[i].point);
            mp.id = flip ? exchanged_features(c2.v[i].id) : c2.v[i].id;
        }
    }
    return m;
}

// Works in the edge's frame. It first settles which side of the edge is in front and which normals
// the neighbours allow, then compares the edge's axis with the polygon's faces and clips against
// the winner.
ContactManifold manifold_edge_polygon(const EdgeShape& edge, const Xform& xa, const ConvexPolygon& poly,
                                      const Xform& xb) {
    const std::size_t n = poly.vertices.size();
    if (n < 3 || n > std::size_t(max_piece_vertices) || poly.normals.size() != n) return {};

    // Centroid of the polygon in its own frame, carried into the edge's frame.
    Vec2 csum;
    // Sums twice the signed area, hence the factor 3 below. The triangle (0, 0), (3, 0), (0, 3)
    // has ksum = 9 and csum = (27, 27), so its centroid is (1, 1).
    double ksum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 v = poly.vertices[i];
        const Vec2 w = poly.vertices[(i + 1) % n];
        const double k = cross(v, w);
        csum += k * (v + w);
        ksum += k;
    }
    const Vec2 centroid = (1.0 / (3.0 * ksum)) * csum;
    const Vec2 c = apply_inverse(xa, apply(xb, centroid));

    const Vec2 p0 = edge.p0, p1 = edge.p1, p2 = edge.p2, p3 = edge.p3;
    const Vec2 e1 = normalized_guarded(p2 - p1, epsilon);
    const Vec2 m1{e1.y, -e1.x};
    // The side is judged by the polygon's centroid, so a polygon that reaches through the edge
    // still counts as lying where its middle is.
    const bool o1 = dot(m1, c - p1) >= 0.0;
    Vec2 m0, m2;
    bool convex1 = false, convex2 = false, o0 = false, o2 = false;
    if (edge.has_p0) {
        const Vec2 e0 = normalized_guarded(p1 - p0, epsilon);
        m0 = {e0.y, -e0.x};
        // Collinear edges count as convex at p1, but not at p2, where the test is strict.
        convex1 = cross(e0, e1) >= 0.0;
        o0 = dot(m0, c - p0) >= 0.0;
    }
    if (edge.has_p3) {
        const Vec2 e2 = normalized_guarded(p3 - p2, epsilon);
        m2 = {e2.y, -e2.x};
        convex2 = cross(e1, e2) > 0.0;
        o2 = dot(m2, c - p2) >= 0.0;
    }

    bool front = false;
    Vec2 lower, upper;
    // Records the side and the two limits for the contact normal: the first pair serves the front,
    // the second the back.
    auto limits = [&](bool is_front, Vec2 fl, Vec2 fu, Vec2 bl, Vec2 bu) {
        front = is_front;
        lower = front ? fl : bl;
        upper = front ? fu : bu;
    };
    if (edge.has_p0 && edge.has_p3) {
        // At a convex corner it is enough to be in front of either edge, while a concave corner
        // needs both. The limits keep the normal within the range between neighbouring edges, so
        // that a polygon sliding over the joint does not catch on it.
        if (convex1 && convex2)
            limits(o0 || o1 || o2, m0, m2, -m1, -m1);
        else if (convex1)
            limits(o0 || (o1 && o2), m0, m1, -m2, -m1);
        else if (convex2)
            limits(o2 || (o0 && o1), m1, m2, -m1, -m0);
        else
            limits(o0 && o1 && o2, m1, m1, -m2, -m0);
    } else if (edge.has_p0) {
        if (convex1)
            limits(o0 || o1, m0, -m1, m1, -m1);
        else
            limits(o0 && o1, m1, -m1, m1, -m0);
    } else if (edge.has_p3) {
        if (convex2)
            limits(o1 || o2, -m1, m2, -m1, m1);
        else
            limits(o1 && o2, -m1, m1, -m2, m1);
    } else {
        // An edge without neighbours sets both limits to the reverse of its normal. The test
        // against them below then rejects no unit normal.
        limits(o1, -m1, -m1, m1, m1);
    }
    const Vec2 normal = front ? m1 : -m1;

    std::vector<Vec2> bv(n), bn(n);
    for (std::size_t i = 0; i < n; ++i) {
        bv[i] = apply_inverse(xa, apply(xb, poly.vertices[i]));
        bn[i] = rotate_inverse(xa, rotate(xb, poly.normals[i]));
    }

    // Separation along the edge's own axis: the signed distance of the deepest polygon vertex.
    double edge_sep = largest_float;
    for (const Vec2& v : bv) edge_sep = std::min(edge_sep, dot(normal, v - p1));
    if (edge_sep > edge_polygon_radius) return {};

    double best = -largest_float;
    int best_index = -1;
    const Vec2 perp{-normal.y, normal.x};
    for (std::size_t i = 0; i < n; ++i) {
        // The reversed face normal points from the edge towards the polygon, so s is positive when
        // both edge ends lie outside the face.
        const Vec2 an = -bn[i];
        const double s = std::min(dot(an, bv[i] - p1), dot(an, bv[i] - p2));
        // Tested before the limits, because a gap along a face normal proves there is no contact
        // even if that normal is not allowed.
        if (s > edge_polygon_radius) return {};
        const Vec2 limit = dot(an, perp) >= 0.0 ? upper : lower;
        // Faces outside the allowed range cannot become the reference, but the search goes on for
        // the others.
        if (dot(an - limit, normal) < -angular_tolerance) continue;
        if (s > best) {
            best = s;
            best_index = int(i);
        }
    }
    // The polygon's face must win clearly, which favours the edge and keeps the choice steady.
    // With edge_sep = -0.01 the bar is about -0.0088. If the limits excluded the faces, best_index
    // is still -1 and the edge is used.
    const bool polygon_axis = best_index >= 0 && best > relative_axis_tolerance * edge_sep + absolute_axis_tolerance;

    ContactManifold m;
    ClipVertex inc1, inc2;
    Vec2 ref1, ref2, rn;
    int cut1, cut2;
    if (!polygon_axis) {
        m.type = ManifoldType::face_a;
        int i1 = 0;
        double min_dot = largest_float;
        for (std::size_t i = 0; i < n; ++i) {
            const double d = dot(normal, bn[i]);
            if (d < min_dot) {
                min_dot = d;
                i1 = int(i);
            }
        }
        const int i2 = (i1 + 1) % int(n);
        inc1 = {bv[i1], make_id(0, i1, feature_face, feature_vertex)};
        inc2 = {bv[i2], make_id(0, i2, feature_face, feature_vertex)};
        // The ends swap on the back side, since the side planes are derived from rn: ref1 must be
        // the end that side points past.
        ref1 = front ? p1 : p2;
        ref2 = front ? p2 : p1;
        cut1 = front ? 0 : 1;
        cut2 = front ? 1 : 0;
        rn = normal;
        m.local_normal = normal;
        m.local_point = ref1;
    } else {
        m.type = ManifoldType::face_b;
        const int i = best_index;
        const int j = (i + 1) % int(n);
        ref1 = bv[i];
        ref2 = bv[j];
        rn = bn[i];
        cut1 = i;
        cut2 = j;
        inc1 = {p1, make_id(0, i, feature_vertex, feature_face)};
        inc2 = {p2, make_id(1, i, feature_vertex, feature_face)};
        m.local_normal = poly.normals[i];
        m.local_point = poly.vertices[i];
    }

    // side points outward past ref1 and its negative past ref2. Unlike the polygon pair, these
    // planes are not widened by a radius.
    const Vec2 side{rn.y, -rn.x};
    const ClipResult c1 = clip_to_side_plane(inc1, inc2, side, dot(side, ref1), cut1);
    if (c1.count < 2) return {};
    const ClipResult c2 = clip_to_side_plane(c1.v[0], c1.v[1], -side, dot(-side, ref2), cut2);
    if (c2.count < 2) return {};

    for (int k = 0; k < 2; ++k) {
        const Vec2 p = c2.v[k].point;
        // A point too far from the reference plane is dropped alone, so one point may remain.
        if (dot(rn, p - ref1) > edge_polygon_radius) continue;
        ManifoldPoint& mp = m.points[m.point_count++];
        if (!polygon_axis) {
            // Clipping ran in the edge's frame, so a point on the polygon must go through the
            // world into the polygon's frame.
            mp.local_point = apply_inverse(xb, apply(xa, p));
            mp.id = c2.v[k].id;
        } else {
            // Here the edge is the incident piece and the point is already in its frame.
            mp.local_point = p;
            mp.id = exchanged_features(c2.v[k].id);
        }
    }
    return m;
}

// Sorts the pieces into circle (1 vertex), edge (2) and polygon (3 or more) and calls the matching
// routine. The order is fixed: an edge comes first, a circle second unless both are circles.
// Polygon normals are rebuilt at each call.
ContactManifold compute_manifold(const FixturePiece& a, const Xform& xa, const FixturePiece& b, const Xform& xb) {
    auto shape_class = [](const FixturePiece& p) {
        const std::size_t n = p.vertices.size();
        // Checked before the pieces are read, since the helpers below index their vertices
        // directly.
        if (n < 1 || n > std::size_t(max_piece_vertices))
            throw std::invalid_argument("unsupported convex vertex count");
        return n >= 3 ? 3 : int(n);
    };
    auto circle = [](const FixturePiece& p) { return CircleShape{p.vertices[0], p.radius}; };
    auto edge = [](const FixturePiece& p) {
        return EdgeShape{p.vertices[0], p.vertices[1],     p.radius,        p.before,
                         p.after,       p.has_before != 0, p.has_after != 0};
    };
    const int ca = shape_class(a);
    const int cb = shape_class(b);
    if (ca == 3 && cb == 1) return manifold_polygon_circle(make_convex_polygon(a), xa, circle(b), xb);
    if (ca == 3 && cb == 3) return manifold_polygon_polygon(make_convex_polygon(a), xa, make_convex_polygon(b), xb);
    if (ca == 2 && cb == 1) return manifold_edge_circle(edge(a), xa, circle(b), xb);
    if (ca == 2 && cb == 3) return manifold_edge_polygon(edge(a), xa, make_convex_polygon(b), xb);
    if (ca == 1 && cb == 1) return manifold_circle_circle(circle(a), xa, circle(b), xb);
    // Reached by reversed pairs such as circle and polygon, and by two edges, which have no
    // routine. The caller must order the pieces, as swapping them here would also swap the meaning
    // of the manifold.
    throw std::invalid_argument("unsupported/canonically misordered contact");
}

}  // namespace kerva::cpu

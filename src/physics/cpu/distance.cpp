// GJK distance, overlap test and conservative-advancement time of impact.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "physics/cpu/distance.h"

namespace kerva::cpu {
namespace {

constexpr double epsilon = 1.1920928955078125e-7;
constexpr double epsilon_sq = 1.4210854715202004e-14;
constexpr int max_iterations = 20;
constexpr double overlap_distance = 1.1920928955078125e-6;
// Half-width of the accepted band around the target separation. It is a quarter of the smallest
// target toi_target returns, so a separation inside the band is still positive.
constexpr double toi_tolerance = 0.0012499999720603228;
constexpr double full_turn = 6.28318530718;
constexpr int push_back_iterations = 8;
constexpr int root_iterations = 50;

// One vertex of the difference shape B minus A. The two proxy indices travel with it so that the
// cache can rebuild the same vertex under later transforms.
struct SimplexVertex {
    Vec2 wa;
    Vec2 wb;
    Vec2 w;
    double weight = 0.0;
    int index_a = 0;
    int index_b = 0;
};

// The active vertices sit in the first count slots. A reduction leaves them with weights that sum
// to one and give the point of their hull closest to the origin.
struct Simplex {
    SimplexVertex v[3];
    int count = 0;

    // Edge length for two vertices and twice the signed area for three, used to judge whether a
    // cached simplex still has about the same size.
    double metric() const {
        if (count == 2) return length(v[1].w - v[0].w);
        if (count == 3) return cross(v[1].w - v[0].w, v[2].w - v[0].w);
        return 0.0;
    }

    // Projects the origin onto the edge and keeps one end when the projection falls outside. For
    // w1 = (1, -1) and w2 = (1, 3), d12_1 is 12 and d12_2 is 4, so the weights are 0.75 and 0.25
    // and the closest point is (1, 0).
    void reduce_segment() {
        const Vec2 w1 = v[0].w, w2 = v[1].w;
        const Vec2 e12 = w2 - w1;
        const double d12_2 = -dot(w1, e12);
        if (d12_2 <= 0.0) {
            v[0].weight = 1.0;
            count = 1;
            return;
        }
        const double d12_1 = dot(w2, e12);
        if (d12_1 <= 0.0) {
            v[1].weight = 1.0;
            v[0] = v[1];
            count = 1;
            return;
        }
        const double inv = 1.0 / (d12_1 + d12_2);
        v[0].weight = d12_1 * inv;
        v[1].weight = d12_2 * inv;
        count = 2;
    }

    // Finds the vertex, edge or interior region that holds the point closest to the origin and
    // drops the vertices that do not contribute. An edge is chosen when the origin projects inside
    // it and does not lie on its inner side.
    void reduce_triangle() {
        const Vec2 w1 = v[0].w, w2 = v[1].w, w3 = v[2].w;
        const Vec2 e12 = w2 - w1, e13 = w3 - w1, e23 = w3 - w2;
        const double d12_1 = dot(w2, e12), d12_2 = -dot(w1, e12);
        const double d13_1 = dot(w3, e13), d13_2 = -dot(w1, e13);
        const double d23_1 = dot(w3, e23), d23_2 = -dot(w2, e23);
        // Multiplying by the signed area makes the signs below independent of whether the vertices
        // run clockwise or anticlockwise.
        const double n123 = cross(e12, e13);
        const double d123_1 = n123 * cross(w2, w3);
        const double d123_2 = n123 * cross(w3, w1);
        const double d123_3 = n123 * cross(w1, w2);

        if (d12_2 <= 0.0 && d13_2 <= 0.0) {
            v[0].weight = 1.0;
            count = 1;
        } else if (d12_1 > 0.0 && d12_2 > 0.0 && d123_3 <= 0.0) {
            const double inv = 1.0 / (d12_1 + d12_2);
            v[0].weight = d12_1 * inv;
            v[1].weight = d12_2 * inv;
            count = 2;
        } else if (d13_1 > 0.0 && d13_2 > 0.0 && d123_2 <= 0.0) {
            const double inv = 1.0 / (d13_1 + d13_2);
            v[0].weight = d13_1 * inv;
            v[2].weight = d13_2 * inv;
            v[1] = v[2];
            count = 2;
        } else if (d12_1 <= 0.0 && d23_2 <= 0.0) {
            v[1].weight = 1.0;
            v[0] = v[1];
            count = 1;
        } else if (d13_1 <= 0.0 && d23_1 <= 0.0) {
            v[2].weight = 1.0;
            v[0] = v[2];
            count = 1;
        } else if (d23_1 > 0.0 && d23_2 > 0.0 && d123_1 <= 0.0) {
            const double inv = 1.0 / (d23_1 + d23_2);
            v[1].weight = d23_1 * inv;
            v[2].weight = d23_2 * inv;
            v[0] = v[2];
            count = 2;
        } else {
            // The three values sum to n123 squared, so this scales them to barycentric weights.
            // The count of 3 tells compute_distance that the origin is enclosed.
            const double inv = 1.0 / (d123_1 + d123_2 + d123_3);
            v[0].weight = d123_1 * inv;
            v[1].weight = d123_2 * inv;
            v[2].weight = d123_3 * inv;
            count = 3;
        }
    }

    // For an edge this is the perpendicular on the origin's side rather than the vector to the
    // closest point, so it keeps its length when the origin is very near the edge. The edge from
    // (1, -1) to (1, 3) gives (-4, 0).
    Vec2 search_direction() const {
        if (count == 1) return -v[0].w;
        const Vec2 e = v[1].w - v[0].w;
        return cross(e, -v[0].w) > 0.0 ? Vec2{-e.y, e.x} : Vec2{e.y, -e.x};
    }
};

void check_proxy(const DistanceProxy& p) {
    if (p.count < 1 || p.count > max_piece_vertices || std::size_t(p.count) > p.vertices.size())
        throw std::invalid_argument("distance proxy requires 1..8 vertices");
}

SimplexVertex make_vertex(const DistanceProxy& a, const Xform& xa, int ia, const DistanceProxy& b, const Xform& xb,
                          int ib) {
    SimplexVertex sv;
    sv.index_a = ia;
    sv.index_b = ib;
    sv.wa = apply(xa, a.vertices[std::size_t(ia)]);
    sv.wb = apply(xb, b.vertices[std::size_t(ib)]);
    sv.w = sv.wb - sv.wa;
    return sv;
}

}  // namespace

DistanceProxy make_distance_proxy(const FixturePiece& piece) {
    return {piece.vertices, int(piece.vertices.size()), piece.radius};
}

// Expects the direction in the proxy's own frame, so callers rotate world directions back first.
// On a tie the lowest index wins, because a later vertex must be strictly better.
int support_index(const DistanceProxy& proxy, Vec2 d) {
    if (proxy.count < 2) return 0;
    int best = 0;
    double best_value = dot(proxy.vertices[0], d);
    for (int i = 1; i < proxy.count; ++i) {
        const double value = dot(proxy.vertices[std::size_t(i)], d);
        if (value > best_value) {
            best = i;
            best_value = value;
        }
    }
    return best;
}

// Grows a simplex in the difference shape towards the origin until the origin is enclosed, no new
// support pair turns up or the iteration limit is reached. The cache supplies the starting simplex
// and receives the final one, so it must stay with the same two proxies. A count of zero starts
// from vertex 0 of both.
DistanceResult compute_distance(const DistanceProxy& a, const Xform& xa, const DistanceProxy& b, const Xform& xb,
                                SimplexCache& cache, bool use_radii) {
    check_proxy(a);
    check_proxy(b);
    if (cache.count > 3 || cache.count < 0) throw std::invalid_argument("invalid simplex cache");

    Simplex s;
    for (int i = 0; i < cache.count; ++i) {
        if (cache.index_a[i] >= a.count || cache.index_b[i] >= b.count)
            throw std::invalid_argument("stale simplex indices");
        s.v[i] = make_vertex(a, xa, cache.index_a[i], b, xb, cache.index_b[i]);
    }
    s.count = cache.count;
    if (s.count > 1) {
        const double m1 = cache.metric;
        const double m2 = s.metric();
        // A cached simplex that has more than doubled or shrunk below half is discarded, as is a
        // nearly flat or negatively oriented one. With a cached metric of 1, sizes from 0.5 to 2
        // are kept.
        if (m2 < 0.5 * m1 || 2.0 * m1 < m2 || m2 < epsilon) s.count = 0;
    }
    if (s.count == 0) {
        s.v[0] = make_vertex(a, xa, 0, b, xb, 0);
        s.v[0].weight = 1.0;
        s.count = 1;
    }

    DistanceResult out;
    while (true) {
        int save_a[3], save_b[3];
        const int save_count = s.count;
        // The indices are saved before reduction, so a vertex that reduction has just dropped
        // still counts as a duplicate and the search cannot cycle through it.
        for (int i = 0; i < s.count; ++i) {
            save_a[i] = s.v[i].index_a;
            save_b[i] = s.v[i].index_b;
        }
        if (s.count == 2)
            s.reduce_segment();
        else if (s.count == 3)
            s.reduce_triangle();
        if (s.count == 3) break;

        const Vec2 d = s.search_direction();
        if (length_sq(d) < epsilon_sq) break;
        // The farthest point of B minus A along d combines B's farthest vertex along d with A's
        // farthest vertex along -d.
        const int ia = support_index(a, rotate_inverse(xa, -d));
        const int ib = support_index(b, rotate_inverse(xb, d));
        ++out.iterations;

        bool duplicate = false;
        for (int i = 0; i < save_count; ++i) {
            if (save_a[i] == ia && save_b[i] == ib) {
                duplicate = true;
                break;
            }
        }
        if (duplicate) break;
        s.v[s.count] = make_vertex(a, xa, ia, b, xb, ib);
        ++s.count;
        if (out.iterations >= max_iterations) break;
    }

    if (s.count == 1) {
        out.point_a = s.v[0].wa;
        out.point_b = s.v[0].wb;
    } else if (s.count == 2) {
        out.point_a = s.v[0].weight * s.v[0].wa + s.v[1].weight * s.v[1].wa;
        out.point_b = s.v[0].weight * s.v[0].wb + s.v[1].weight * s.v[1].wb;
    } else {
        // With three vertices both points are made equal, so the distance is exactly zero, which
        // is what compute_toi tests for overlap.
        out.point_a = s.v[0].weight * s.v[0].wa + s.v[1].weight * s.v[1].wa + s.v[2].weight * s.v[2].wa;
        out.point_b = out.point_a;
    }
    out.distance = length(out.point_b - out.point_a);

    cache.metric = s.metric();
    cache.count = s.count;
    for (int i = 0; i < s.count; ++i) {
        cache.index_a[i] = std::uint8_t(s.v[i].index_a);
        cache.index_b[i] = std::uint8_t(s.v[i].index_b);
    }

    // The points so far lie on the cores. Beyond the radius sum they move outwards onto the
    // rounded surfaces, so cores 1.0 apart with radii 0.2 and 0.3 give 0.5. Otherwise both become
    // the midpoint at distance zero.
    if (use_radii) {
        const double ra = a.radius, rb = b.radius;
        if (out.distance > ra + rb && out.distance > epsilon) {
            out.distance -= ra + rb;
            const Vec2 n = normalized_guarded(out.point_b - out.point_a, epsilon);
            out.point_a += ra * n;
            out.point_b -= rb * n;
        } else {
            const Vec2 mid = 0.5 * (out.point_a + out.point_b);
            out.point_a = mid;
            out.point_b = mid;
            out.distance = 0.0;
        }
    }
    return out;
}

bool pieces_overlap(const DistanceProxy& a, const Xform& xa, const DistanceProxy& b, const Xform& xb) {
    SimplexCache cache;
    return compute_distance(a, xa, b, xb, cache, true).distance < overlap_distance;
}

// Interpolates the centre of mass and not the body origin, because the body turns about its
// centre. At t = 0 this gives c0 and a0, at t = 1 it gives c and a.
Xform sweep_transform_at(const BodySweep& sweep, double t) {
    const double angle = (1.0 - t) * sweep.a0 + t * sweep.a;
    const Vec2 centre = (1.0 - t) * sweep.c0 + t * sweep.c;
    return xform_from_centre(centre, angle, sweep.local_centre);
}

// Places the target slightly inside the radius sum, with a positive floor for small radii. Radii
// of 0.05 each give about 0.085, and zero radii give about 0.005.
double toi_target(double radius_a, double radius_b) {
    return double(float(std::max(0.004999999888241291, radius_a + radius_b - 0.014999999664723873)));
}

// Derives the axis from the simplex that compute_distance left in the cache for the same t, which
// must hold one or two vertices. The result points at both proxies, so they must outlive it.
SeparationAxis init_separation_axis(const SimplexCache& cache, const DistanceProxy& a, const BodySweep& sweep_a,
                                    const DistanceProxy& b, const BodySweep& sweep_b, double t) {
    SeparationAxis ax;
    ax.proxy_a = &a;
    ax.proxy_b = &b;
    ax.sweep_a = sweep_a;
    ax.sweep_b = sweep_b;
    const Xform xa = sweep_transform_at(sweep_a, t);
    const Xform xb = sweep_transform_at(sweep_b, t);
    if (cache.count == 1) {
        ax.kind = AxisKind::points;
        const Vec2 pa = apply(xa, a.vertices[cache.index_a[0]]);
        const Vec2 pb = apply(xb, b.vertices[cache.index_b[0]]);
        ax.axis = normalized_guarded(pb - pa, epsilon);
        return ax;
    }
    auto face_axis = [](Vec2 v1, Vec2 v2) {
        const Vec2 e = v2 - v1;
        return normalized_guarded(Vec2{e.y, -e.x}, epsilon);
    };
    // A repeated index on A means that one vertex of A faces an edge of B. The normal is kept in
    // B's frame so that it turns with B.
    if (cache.index_a[0] == cache.index_a[1]) {
        ax.kind = AxisKind::face_b;
        const Vec2 v1 = b.vertices[cache.index_b[0]];
        const Vec2 v2 = b.vertices[cache.index_b[1]];
        ax.axis = face_axis(v1, v2);
        ax.local_point = 0.5 * (v1 + v2);
        const Vec2 normal = rotate(xb, ax.axis);
        const Vec2 pb = apply(xb, ax.local_point);
        const Vec2 pa = apply(xa, a.vertices[cache.index_a[0]]);
        // The sign is chosen so that the normal points towards A and the separation at t is not
        // negative.
        if (dot(pa - pb, normal) < 0.0) ax.axis = -ax.axis;
        return ax;
    }
    ax.kind = AxisKind::face_a;
    const Vec2 v1 = a.vertices[cache.index_a[0]];
    const Vec2 v2 = a.vertices[cache.index_a[1]];
    ax.axis = face_axis(v1, v2);
    ax.local_point = 0.5 * (v1 + v2);
    const Vec2 normal = rotate(xa, ax.axis);
    const Vec2 pa = apply(xa, ax.local_point);
    const Vec2 pb = apply(xb, b.vertices[cache.index_b[0]]);
    if (dot(pb - pa, normal) < 0.0) ax.axis = -ax.axis;
    return ax;
}

// Follows one fixed pair of features through time, which gives the root search a continuous
// function of t. A negative result means that the pair has crossed along the axis.
double evaluate_separation(const SeparationAxis& ax, int index_a, int index_b, double t) {
    const Xform xa = sweep_transform_at(ax.sweep_a, t);
    const Xform xb = sweep_transform_at(ax.sweep_b, t);
    switch (ax.kind) {
    case AxisKind::points: {
        const Vec2 pa = apply(xa, ax.proxy_a->vertices[std::size_t(index_a)]);
        const Vec2 pb = apply(xb, ax.proxy_b->vertices[std::size_t(index_b)]);
        return dot(pb - pa, ax.axis);
    }
    case AxisKind::face_a: {
        const Vec2 normal = rotate(xa, ax.axis);
        const Vec2 pa = apply(xa, ax.local_point);
        const Vec2 pb = apply(xb, ax.proxy_b->vertices[std::size_t(index_b)]);
        return dot(pb - pa, normal);
    }
    case AxisKind::face_b: {
        const Vec2 normal = rotate(xb, ax.axis);
        const Vec2 pb = apply(xb, ax.local_point);
        const Vec2 pa = apply(xa, ax.proxy_a->vertices[std::size_t(index_a)]);
        return dot(pa - pb, normal);
    }
    }
    return 0.0;
}

namespace {

// The deepest pair of features along the axis at t, and their separation.
double min_separation(const SeparationAxis& ax, int& index_a, int& index_b, double t) {
    const Xform xa = sweep_transform_at(ax.sweep_a, t);
    const Xform xb = sweep_transform_at(ax.sweep_b, t);
    switch (ax.kind) {
    case AxisKind::points:
        index_a = support_index(*ax.proxy_a, rotate_inverse(xa, ax.axis));
        index_b = support_index(*ax.proxy_b, rotate_inverse(xb, -ax.axis));
        break;
    case AxisKind::face_a:
        // The face is represented by local_point, so A needs no vertex index and
        // evaluate_separation does not read it in this case.
        index_a = -1;
        index_b = support_index(*ax.proxy_b, rotate_inverse(xb, -rotate(xa, ax.axis)));
        break;
    case AxisKind::face_b:
        index_b = -1;
        index_a = support_index(*ax.proxy_a, rotate_inverse(xa, -rotate(xb, ax.axis)));
        break;
    }
    return evaluate_separation(ax, index_a, index_b, t);
}

}  // namespace

// Advances t1 from zero. A pass finds the closest features at t1, fixes an axis from them and
// pulls t2 back from t_max until the deepest pair on that axis is at the target separation. The
// sweeps are changed in place, since their angles are reduced by whole turns.
ToiResult compute_toi(const DistanceProxy& a, BodySweep& sweep_a, const DistanceProxy& b, BodySweep& sweep_b,
                      double t_max) {
    check_proxy(a);
    check_proxy(b);
    for (BodySweep* s : {&sweep_a, &sweep_b}) {
        // Both angles lose the same whole turns, so the rotation between them is kept while large
        // angles stop costing precision. With a0 = 7 and a = 7.5 they become about 0.717 and
        // 1.217.
        const double d = std::floor(s->a0 / full_turn) * full_turn;
        s->a0 -= d;
        s->a -= d;
    }

    const double target = toi_target(a.radius, b.radius);
    const double tolerance = toi_tolerance;
    ToiResult out;
    out.t = t_max;
    double t1 = 0.0;
    SimplexCache cache;

    while (true) {
        const Xform xa = sweep_transform_at(sweep_a, t1);
        const Xform xb = sweep_transform_at(sweep_b, t1);
        // Radii are left out because the target already accounts for them.
        const DistanceResult dist = compute_distance(a, xa, b, xb, cache, false);
        if (dist.distance <= 0.0) {
            out.state = ToiState::overlapped;
            out.t = 0.0;
            return out;
        }
        if (dist.distance < target + tolerance) {
            out.state = ToiState::touching;
            out.t = t1;
            return out;
        }

        const SeparationAxis axis = init_separation_axis(cache, a, sweep_a, b, sweep_b, t1);
        double t2 = t_max;
        for (int push = 0; push < push_back_iterations; ++push) {
            int ia = 0, ib = 0;
            double s2 = min_separation(axis, ia, ib, t2);
            if (s2 > target + tolerance) {
                out.state = ToiState::separated;
                out.t = t_max;
                ++out.iterations;
                return out;
            }
            // The deepest pair is at the target at t2, so t1 advances there and the next pass
            // looks for new closest features.
            if (s2 > target - tolerance) {
                t1 = t2;
                break;
            }
            double s1 = evaluate_separation(axis, ia, ib, t1);
            // The pair is already too close at t1, so t1 and t2 do not bracket the target and no
            // root search is possible.
            if (s1 < target - tolerance) {
                out.state = ToiState::failed;
                out.t = t1;
                return out;
            }
            if (s1 <= target + tolerance) {
                out.state = ToiState::touching;
                out.t = t1;
                return out;
            }
            double a1 = t1, a2 = t2;
            // s1 stays above the target and s2 below it. Even steps bisect, which halves the
            // bracket, and odd steps interpolate, which is quicker on nearly linear motion. For a
            // bracket from 0 to 1 with target 0.005, s1 = 0.105 and s2 = -0.395, interpolation
            // gives 0.2.
            for (int step = 0; step < root_iterations; ++step) {
                ++out.root_iterations;
                const double t = (step & 1) ? a1 + (target - s1) * (a2 - a1) / (s2 - s1) : 0.5 * (a1 + a2);
                const double s = evaluate_separation(axis, ia, ib, t);
                if (std::abs(s - target) < tolerance) {
                    // Another vertex may be the deepest at this earlier time, so the push loop
                    // checks again from the new t2.
                    t2 = t;
                    break;
                }
                if (s > target) {
                    a1 = t;
                    s1 = s;
                } else {
                    a2 = t;
                    s2 = s;
                }
            }
        }
        ++out.iterations;
        if (out.iterations == max_iterations) {
            out.state = ToiState::failed;
            out.t = t1;
            return out;
        }
    }
}

}  // namespace kerva::cpu

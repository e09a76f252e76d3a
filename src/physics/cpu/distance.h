/*
 * A distance query walks between supporting vertices of two convex pieces and leaves its last
 * simplex in the caller's cache. The impact query turns that simplex into a separation axis and
 * searches along time for the moment the gap reaches its target. Pieces enter both as proxies,
 * whose radius is a rounding margin around the vertices.
 */
#pragma once
// Closest points of convex pieces (GJK on a resumable simplex) and the time
// of impact of two swept pieces.
#include <cstdint>
#include <vector>

#include "physics/cpu/geometry.h"
#include "physics/cpu/piece.h"
#include "physics/cpu/sweep.h"

namespace kerva::cpu {

struct DistanceProxy {
    std::vector<Vec2> vertices;
    int count = 0;
    double radius = 0.0;
};

DistanceProxy make_distance_proxy(const FixturePiece& piece);

struct SimplexCache {
    double metric = 0.0;
    std::int32_t count = 0;
    std::uint8_t index_a[3] = {0, 0, 0};
    std::uint8_t index_b[3] = {0, 0, 0};
};

struct DistanceResult {
    Vec2 point_a;
    Vec2 point_b;
    // Measured between the cores, or between the rounded surfaces when the query uses radii.
    double distance = 0.0;
    std::int32_t iterations = 0;
};

enum class AxisKind : std::int32_t { points = 0, face_a = 1, face_b = 2 };

struct SeparationAxis {
    const DistanceProxy* proxy_a = nullptr;
    const DistanceProxy* proxy_b = nullptr;
    BodySweep sweep_a;
    BodySweep sweep_b;
    AxisKind kind = AxisKind::points;
    // In world space for the points kind, otherwise in the frame of the body that owns the face on
    // which local_point lies.
    Vec2 axis;
    Vec2 local_point;
};

// The state decides the meaning of ToiResult::t: t_max when separated, zero when overlapped, and
// the time reached when touching or failed.
enum class ToiState : std::int32_t { pending = 0, failed = 1, overlapped = 2, touching = 3, separated = 4 };

struct ToiResult {
    ToiState state = ToiState::pending;
    double t = 0.0;
    std::int32_t iterations = 0;
    std::int32_t root_iterations = 0;
};

DistanceResult compute_distance(const DistanceProxy& a, const Xform& xa, const DistanceProxy& b, const Xform& xb,
                                SimplexCache& cache, bool use_radii);
bool pieces_overlap(const DistanceProxy& a, const Xform& xa, const DistanceProxy& b, const Xform& xb);
Xform sweep_transform_at(const BodySweep& sweep, double t);
SeparationAxis init_separation_axis(const SimplexCache& cache, const DistanceProxy& a, const BodySweep& sweep_a,
                                    const DistanceProxy& b, const BodySweep& sweep_b, double t);
double evaluate_separation(const SeparationAxis& axis, int index_a, int index_b, double t);
int support_index(const DistanceProxy& proxy, Vec2 direction);
double toi_target(double radius_a, double radius_b);
ToiResult compute_toi(const DistanceProxy& a, BodySweep& sweep_a, const DistanceProxy& b, BodySweep& sweep_b,
                      double t_max);

}  // namespace kerva::cpu

/*
 * Describes how two convex pieces touch, as at most two points held in the pieces' local frames.
 * compute_manifold picks a pair routine by vertex count, and the polygon routines use
 * max_face_separation to choose a reference face and clip_to_side_plane to trim the opposite face.
 * Each point carries a ContactId, so it can be recognised again later.
 */
#pragma once
// Contact manifolds and the narrow phase: where two convex pieces touch.
#include <cstdint>
#include <vector>

#include "physics/cpu/geometry.h"
#include "physics/cpu/piece.h"

namespace kerva::cpu {

// Features that made a contact point; lets a contact carry its impulses over.
struct ContactId {
    std::uint8_t index_a = 0;
    std::uint8_t index_b = 0;
    std::uint8_t type_a = 0;  // 0 vertex, 1 face
    std::uint8_t type_b = 0;

    // Packs the four bytes without overlap, so equal keys mean equal features. Indices 1 and 2
    // with types 1 and 0 give 1 + 512 + 65536 = 66049.
    std::uint32_t key() const {
        return std::uint32_t(index_a) | std::uint32_t(index_b) << 8 | std::uint32_t(type_a) << 16 |
               std::uint32_t(type_b) << 24;
    }
    friend bool operator==(const ContactId& l, const ContactId& r) { return l.key() == r.key(); }
};

inline constexpr std::uint8_t feature_vertex = 0;
inline constexpr std::uint8_t feature_face = 1;

ContactId exchanged_features(ContactId id);

struct ManifoldPoint {
    // In the frame of the piece that is not the reference: b for circles and face_a, a for face_b.
    Vec2 local_point;
    ContactId id;
};

enum class ManifoldType : std::int32_t { circles = 0, face_a = 1, face_b = 2 };

// Test point_count first, as 0 means no contact whatever the type says. local_normal and
// local_point are in the reference piece's frame; for circles the normal stays zero.
struct ContactManifold {
    std::int32_t point_count = 0;
    ManifoldType type = ManifoldType::circles;
    Vec2 local_normal;
    Vec2 local_point;
    ManifoldPoint points[2];
};

// normals[i] belongs to the edge from vertex i to the next, so both lists must have equal length.
struct ConvexPolygon {
    std::vector<Vec2> vertices;
    std::vector<Vec2> normals;
    double radius = 0.0;
};

struct PolygonMass {
    double mass = 0.0;
    Vec2 centre;
    double inertia = 0.0;  // about the body origin
    // Stays false below three vertices or without enough positive area; centre and inertia are
    // then left at zero.
    bool valid = false;
};

struct ClipVertex {
    Vec2 point;
    ContactId id;
};

// Only the first count entries are set.
struct ClipResult {
    ClipVertex v[2];
    int count = 0;
};

struct CircleShape {
    Vec2 centre;
    double radius = 0.0;
};

// p0 and p3 are the neighbouring vertices before p1 and after p2, and count only when their flags
// are set.
struct EdgeShape {
    Vec2 p1;
    Vec2 p2;
    double radius = 0.0;
    Vec2 p0;
    Vec2 p3;
    bool has_p0 = false;
    bool has_p3 = false;
};

struct FaceSeparation {
    double separation = 0.0;
    int face = 0;
};

ConvexPolygon make_convex_polygon(const FixturePiece& piece);
PolygonMass compute_polygon_mass(const std::vector<Vec2>& vertices, double density);

// Throws for pairs in an unsupported order.
ContactManifold compute_manifold(const FixturePiece& a, const Xform& xa, const FixturePiece& b, const Xform& xb);

ContactManifold manifold_circle_circle(const CircleShape& a, const Xform& xa, const CircleShape& b, const Xform& xb);
ContactManifold manifold_edge_circle(const EdgeShape& a, const Xform& xa, const CircleShape& b, const Xform& xb);
ContactManifold manifold_polygon_circle(const ConvexPolygon& a, const Xform& xa, const CircleShape& b, const Xform& xb);
ContactManifold manifold_edge_polygon(const EdgeShape& a, const Xform& xa, const ConvexPolygon& b, const Xform& xb);
ContactManifold manifold_polygon_polygon(const ConvexPolygon& a, const Xform& xa, const ConvexPolygon& b,
                                         const Xform& xb);

FaceSeparation max_face_separation(const ConvexPolygon& p1, const Xform& x1, const ConvexPolygon& p2, const Xform& x2);
ClipResult clip_to_side_plane(const ClipVertex& a, const ClipVertex& b, Vec2 normal, double offset, int cut_index);

}  // namespace kerva::cpu

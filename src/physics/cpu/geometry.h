#pragma once
// Plane geometry of the CPU rigid-body world: two-vectors, rotations and
// rigid transforms in double precision.
#include <cmath>

namespace kerva::cpu {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
inline Vec2 operator*(double s, Vec2 a) { return {s * a.x, s * a.y}; }
inline Vec2& operator+=(Vec2& a, Vec2 b) {
    a.x += b.x;
    a.y += b.y;
    return a;
}
inline Vec2& operator-=(Vec2& a, Vec2 b) {
    a.x -= b.x;
    a.y -= b.y;
    return a;
}
inline bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }

inline double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
// Angular velocity w crossed with an arm r: the velocity of the arm's tip.
inline Vec2 cross(double w, Vec2 r) { return {-w * r.y, w * r.x}; }
inline double length_sq(Vec2 a) { return dot(a, a); }
inline double length(Vec2 a) { return std::hypot(a.x, a.y); }

// Unit vector of a, or a itself when it is shorter than the guard.
inline Vec2 normalized_guarded(Vec2 a, double guard) {
    const double len = length(a);
    return len >= guard ? Vec2{a.x / len, a.y / len} : a;
}

inline Vec2 rotate(double c, double s, Vec2 p) { return {c * p.x - s * p.y, s * p.x + c * p.y}; }
inline Vec2 rotate_inverse(double c, double s, Vec2 p) { return {c * p.x + s * p.y, -s * p.x + c * p.y}; }
inline Vec2 rotate_by(double angle, Vec2 p) { return rotate(std::cos(angle), std::sin(angle), p); }

// A rigid transform: origin and rotation as cosine and sine.
struct Xform {
    double x = 0.0;
    double y = 0.0;
    double c = 1.0;
    double s = 0.0;
};

inline Vec2 xform_origin(const Xform& t) { return {t.x, t.y}; }
inline Vec2 apply(const Xform& t, Vec2 p) { return {t.c * p.x - t.s * p.y + t.x, t.s * p.x + t.c * p.y + t.y}; }
inline Vec2 apply_inverse(const Xform& t, Vec2 q) { return rotate_inverse(t.c, t.s, {q.x - t.x, q.y - t.y}); }
inline Vec2 rotate(const Xform& t, Vec2 n) { return rotate(t.c, t.s, n); }
inline Vec2 rotate_inverse(const Xform& t, Vec2 n) { return rotate_inverse(t.c, t.s, n); }

// The transform of a body whose centre of mass sits at `centre` with the given
// angle: origin = centre - R(angle) * local_centre.
inline Xform xform_from_centre(Vec2 centre, double angle, Vec2 local_centre) {
    Xform t;
    t.c = std::cos(angle);
    t.s = std::sin(angle);
    const Vec2 o = centre - rotate(t.c, t.s, local_centre);
    t.x = o.x;
    t.y = o.y;
    return t;
}

}  // namespace kerva::cpu

// Joints that keep a length: distance, rope and pulley.
#include <algorithm>
#include <cmath>

#include "physics/cpu/joint_kinds.h"

namespace kerva::cpu::joints {
namespace {

// A pulley side no longer than this gets a zero direction, so it neither divides by a tiny length
// nor receives an impulse.
constexpr double shortest_pulley_rope = 0.04999999701976776;

// Returns the inverse of the effective mass along u, so callers have to invert it and guard
// against zero.
double mass_along(const Context& j, Vec2 ra, Vec2 rb, Vec2 u) {
    const double cra = cross(ra, u);
    const double crb = cross(rb, u);
    return j.a.inv_mass + j.a.inv_inertia * cra * cra + j.b.inv_mass + j.b.inv_inertia * crb * crb;
}

void apply_along(Context& j, Vec2 ra, Vec2 rb, Vec2 p, bool positions) {
    apply_joint_impulse(j.a, j.b, ra, rb, p, 0.0, positions);
}

// Pulley geometry at the bodies' current positions.
struct Ropes {
    Vec2 ra, rb, ua, ub;
    double length_a, length_b;
};

Ropes pulley_ropes(const Context& j, Vec2 ra, Vec2 rb) {
    // ua and ub first hold the whole vectors from ground anchor to body anchor; the lengths must
    // be taken before they are normalised below.
    Ropes r{ra, rb, j.a.c + ra - j.def.ground_anchor_a, j.b.c + rb - j.def.ground_anchor_b, 0.0, 0.0};
    r.length_a = length(r.ua);
    r.length_b = length(r.ub);
    r.ua = r.length_a > shortest_pulley_rope ? (1.0 / r.length_a) * r.ua : Vec2{};
    r.ub = r.length_b > shortest_pulley_rope ? (1.0 / r.length_b) * r.ub : Vec2{};
    return r;
}

// The second side counts with the square of the ratio, because the ratio scales both its speed and
// the impulse it receives.
double pulley_mass(const Context& j, const Ropes& r) {
    const double rua = cross(r.ra, r.ua);
    const double rub = cross(r.rb, r.ub);
    const double ratio = j.def.ratio;
    const double sum =
        j.a.inv_mass + j.a.inv_inertia * rua * rua + ratio * ratio * (j.b.inv_mass + j.b.inv_inertia * rub * rub);
    return sum > 0.0 ? 1.0 / sum : sum;
}

// A positive impulse pulls both bodies towards their ground anchors. With ratio 2, an impulse of 3
// pulls a with 3 and b with 6.
void apply_pulley(Context& j, Vec2 ra, Vec2 rb, Vec2 ua, Vec2 ub, double impulse, bool positions) {
    const Vec2 pa = -impulse * ua;
    const Vec2 pb = (-j.def.ratio * impulse) * ub;
    Vec2& la = positions ? j.a.c : j.a.v;
    Vec2& lb = positions ? j.b.c : j.b.v;
    double& wa = positions ? j.a.a : j.a.w;
    double& wb = positions ? j.b.a : j.b.w;
    la += j.a.inv_mass * pa;
    wa += j.a.inv_inertia * cross(ra, pa);
    lb += j.b.inv_mass * pb;
    wb += j.b.inv_inertia * cross(rb, pb);
}

}  // namespace

// Needs r_a and r_b already in the row. Anchors closer than the slop have no usable direction, so
// dir1 becomes zero and later impulses along it vanish.
void setup_distance(Context& j) {
    Vec2 u = j.b.c + j.row.r_b - j.a.c - j.row.r_a;
    const double len = length(u);
    u = len > linear_slop ? (1.0 / len) * u : Vec2{};
    j.row.dir1 = u;
    const double inv = mass_along(j, j.row.r_a, j.row.r_b, u);
    j.row.mass = inv != 0.0 ? 1.0 / inv : 0.0;
    if (j.def.frequency > 0.0) {
        // The spring replaces the rigid mass with a softened one, so the rigid mass must be
        // computed first as its input.
        const Soft s = soft_constraint(j.row.mass, len - j.def.length, j.def.frequency, j.def.damping_ratio, j.h);
        j.row.gamma = s.gamma;
        j.row.bias = s.bias;
        j.row.mass = s.mass;
    }
}

// Fits any joint whose whole impulse lies along dir1 with its size in impulse_x.
void warm_along_u(Context& j) { apply_along(j, j.row.r_a, j.row.r_b, j.def.impulse_x * j.row.dir1, false); }

// The total is not clamped, so the joint can both push and pull, unlike the rope.
void velocity_distance(Context& j) {
    const double cdot = dot(j.row.dir1, relative_anchor_velocity(j));
    const double lambda = -j.row.mass * (cdot + j.row.bias + j.row.gamma * j.def.impulse_x);
    j.def.impulse_x += lambda;
    apply_along(j, j.row.r_a, j.row.r_b, lambda * j.row.dir1, false);
}

bool position_distance(Context& j) {
    // A spring is meant to stretch, so its length error is not corrected here and counts as
    // solved.
    if (j.def.frequency > 0.0) return true;
    const Vec2 ra = anchor_arm(j.a, j.def.local_anchor_a);
    const Vec2 rb = anchor_arm(j.b, j.def.local_anchor_b);
    const Vec2 d = j.b.c + rb - j.a.c - ra;
    const double len = length(d);
    const Vec2 u = normalized_guarded(d, length_guard);
    // Limits how far one pass may move the bodies. The limit is far above linear_slop, so clamping
    // cannot make a large error pass the test below.
    const double c = double(float(std::clamp(len - j.def.length, -max_linear_correction, max_linear_correction)));
    apply_along(j, ra, rb, (-j.row.mass * c) * u, true);
    return std::abs(c) < linear_slop;
}

void setup_rope(Context& j) {
    Vec2 u = j.b.c + j.row.r_b - j.a.c - j.row.r_a;
    const double len = length(u);
    // Positive when the rope is overstretched, negative by the amount of slack.
    j.row.rope_c = len - j.def.length;
    j.def.limit_state = j.row.rope_c > 0.0 ? LimitState::at_upper : LimitState::inactive;
    if (len <= linear_slop) {
        j.row.dir1 = {};
        j.row.mass = 0.0;
        // Coincident anchors give no direction to pull in, so the stored impulses are dropped and
        // nothing is warm started.
        j.def.impulse_x = j.def.impulse_y = j.def.impulse_z = 0.0;
        return;
    }
    u = (1.0 / len) * u;
    j.row.dir1 = u;
    const double inv = mass_along(j, j.row.r_a, j.row.r_b, u);
    j.row.mass = inv != 0.0 ? 1.0 / inv : 0.0;
}

void velocity_rope(Context& j) {
    double cdot = dot(j.row.dir1, relative_anchor_velocity(j));
    // Slack may be used up within the step. With rope_c -0.1 and h 0.01, 10 is taken off the
    // speed: separating at 8 needs no impulse, while at 12 only the excess of 2 is stopped.
    if (j.row.rope_c < 0.0 && j.h > 0.0) cdot += j.row.rope_c / j.h;
    const double old = j.def.impulse_x;
    // Negative means pulling the bodies together. The total is kept at or below zero because a
    // rope cannot push.
    j.def.impulse_x = std::min(0.0, old - j.row.mass * cdot);
    apply_along(j, j.row.r_a, j.row.r_b, (j.def.impulse_x - old) * j.row.dir1, false);
}

bool position_rope(Context& j) {
    const Vec2 ra = anchor_arm(j.a, j.def.local_anchor_a);
    const Vec2 rb = anchor_arm(j.b, j.def.local_anchor_b);
    const Vec2 d = j.b.c + rb - j.a.c - ra;
    const double len = length(d);
    const Vec2 u = normalized_guarded(d, length_guard);
    // Slack gives a zero correction. The test below uses the unclamped length, so a slack rope
    // passes.
    const double c = double(float(std::clamp(len - j.def.length, 0.0, max_linear_correction)));
    apply_along(j, ra, rb, (-j.row.mass * c) * u, true);
    return len - j.def.length < linear_slop;
}

// Stores directions and mass for the velocity steps, taking the arms already in the row.
void setup_pulley(Context& j) {
    const Ropes r = pulley_ropes(j, j.row.r_a, j.row.r_b);
    j.row.dir1 = r.ua;
    j.row.dir2 = r.ub;
    j.row.mass = pulley_mass(j, r);
}

void warm_pulley(Context& j) { apply_pulley(j, j.row.r_a, j.row.r_b, j.row.dir1, j.row.dir2, j.def.impulse_x, false); }

void velocity_pulley(Context& j) {
    const Vec2 vpa = j.a.v + cross(j.a.w, j.row.r_a);
    const Vec2 vpb = j.b.v + cross(j.b.w, j.row.r_b);
    // This is the rate of change of constant - length_a - ratio * length_b, the quantity that
    // position_pulley brings back to zero.
    const double cdot = -dot(j.row.dir1, vpa) - j.def.ratio * dot(j.row.dir2, vpb);
    const double lambda = -j.row.mass * cdot;
    j.def.impulse_x += lambda;
    apply_pulley(j, j.row.r_a, j.row.r_b, j.row.dir1, j.row.dir2, lambda, false);
}

bool position_pulley(Context& j) {
    const Ropes r = pulley_ropes(j, anchor_arm(j.a, j.def.local_anchor_a), anchor_arm(j.b, j.def.local_anchor_b));
    // With constant 10, lengths 4 and 2.5 and ratio 2, c is 1. The impulse is then negative and
    // lengthens the sides.
    const double c = j.def.constant - r.length_a - j.def.ratio * r.length_b;
    const double impulse = -pulley_mass(j, r) * c;
    apply_pulley(j, r.ra, r.rb, r.ua, r.ub, impulse, true);
    return std::abs(c) < linear_slop;
}

}  // namespace kerva::cpu::joints

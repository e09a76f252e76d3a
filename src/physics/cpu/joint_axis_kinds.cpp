// Joints along an axis of body a: slider and wheel.
#include <algorithm>
#include <cmath>

#include "physics/cpu/joint_kinds.h"

namespace kerva::cpu::joints {
namespace {

// Limits closer together than this count as one locked position. setup_slider and position_slider
// apply the same test first, so both stages pick the same case: lower 0.0 with upper 0.005 is
// always the equal case, wherever the body stands.
constexpr double equal_translation_limits = 0.009999999776482582;

// Axis, perpendicular, separation and arms at the bodies' current positions.
struct AxisFrame {
    Vec2 axis;
    Vec2 perp;
    // Runs from a's anchor to b's anchor and is not normalised. Its projection on axis is the
    // joint's translation, and its projection on perp is the drift off the line.
    Vec2 d;
    Vec2 ra;
    Vec2 rb;
    // Lever arms that turn angular velocity into speed along axis (a1, a2) and along perp (s1,
    // s2). Those of body a are built from d + ra, so they reach from a's centre to b's anchor.
    double a1, a2, s1, s2;
};

// Derives everything from the present centres and angles, which lets the position steps call it
// again after earlier corrections have moved the bodies.
AxisFrame axis_frame(const Context& j) {
    AxisFrame f;
    f.ra = anchor_arm(j.a, j.def.local_anchor_a);
    f.rb = anchor_arm(j.b, j.def.local_anchor_b);
    f.axis = rotate_by(j.a.a, j.def.local_axis_a);
    f.perp = {-f.axis.y, f.axis.x};
    f.d = j.b.c + f.rb - j.a.c - f.ra;
    f.a1 = cross(f.d + f.ra, f.axis);
    f.a2 = cross(f.rb, f.axis);
    f.s1 = cross(f.d + f.ra, f.perp);
    f.s2 = cross(f.rb, f.perp);
    return f;
}

// The velocity functions and apply_axis_joint_impulse read the frame from a row, so it must be
// stored before any of them runs.
void store_frame(JointRow& row, const AxisFrame& f) {
    row.dir1 = f.axis;
    row.dir2 = f.perp;
    row.a1 = f.a1;
    row.a2 = f.a2;
    row.s1 = f.s1;
    row.s2 = f.s2;
}

// Rows are ordered perpendicular, angle, axis. The axial row comes last so that the upper-left 2x2
// block can be solved alone when no limit is active.
Mat33 slider_matrix(const Context& j, const AxisFrame& f) {
    const double ma = j.a.inv_mass, mb = j.b.inv_mass, ia = j.a.inv_inertia, ib = j.b.inv_inertia;
    const double k11 = ma + mb + ia * f.s1 * f.s1 + ib * f.s2 * f.s2;
    const double k12 = ia * f.s1 + ib * f.s2;
    const double k13 = ia * f.s1 * f.a1 + ib * f.s2 * f.a2;
    double k22 = ia + ib;
    // If neither body can turn, k12 and k23 are zero as well, so a 1 here keeps the matrix
    // solvable without changing the perpendicular or axial result.
    if (k22 == 0.0) k22 = 1.0;
    const double k23 = ia * f.a1 + ib * f.a2;
    const double k33 = ma + mb + ia * f.a1 * f.a1 + ib * f.a2 * f.a2;
    return {{k11, k12, k13}, {k12, k22, k23}, {k13, k23, k33}};
}

// Positive when b moves along the axis away from a, the direction in which the translation grows
// towards the upper limit.
double axial_velocity(const Context& j) { return dot(j.row.dir1, j.b.v - j.a.v) + j.row.a2 * j.b.w - j.row.a1 * j.a.w; }

double perpendicular_velocity(const Context& j) {
    return dot(j.row.dir2, j.b.v - j.a.v) + j.row.s2 * j.b.w - j.row.s1 * j.a.w;
}

}  // namespace

// Must run before warm_slider: it decides which stored impulses are still valid and clears the
// others, so that a stale one is not applied to the velocities.
void setup_slider(Context& j) {
    JointDef& d = j.def;
    const AxisFrame f = axis_frame(j);
    store_frame(j.row, f);
    j.row.k = slider_matrix(j, f);
    // Mass for the axis alone, used by the motor. Zero means that nothing can move along the axis,
    // and the motor's increment then becomes zero too.
    j.row.mass = j.row.k.ez.z > 0.0 ? 1.0 / j.row.k.ez.z : 0.0;
    if (d.limit_enabled) {
        const double translation = dot(f.axis, f.d);
        LimitState state;
        if (std::abs(d.upper_translation - d.lower_translation) < equal_translation_limits)
            state = LimitState::equal;
        else if (translation <= d.lower_translation)
            state = LimitState::at_lower;
        else if (translation >= d.upper_translation)
            state = LimitState::at_upper;
        else
            state = LimitState::inactive;
        // An impulse gathered in another state may have the wrong sign for the limit just reached,
        // since the lower limit needs z >= 0 and the upper z <= 0. Staying at the same limit keeps
        // it for the warm start.
        const bool entered = (state == LimitState::at_lower || state == LimitState::at_upper) && state != d.limit_state;
        if (entered || state == LimitState::inactive) d.impulse_z = 0.0;
        d.limit_state = state;
    } else {
        d.limit_state = LimitState::inactive;
        d.impulse_z = 0.0;
    }
    if (!d.motor_enabled) d.motor_impulse = 0.0;
}

// Motor and limit both push along the axis, so their stored impulses are added into the one axial
// slot.
void warm_slider(Context& j) {
    apply_axis_joint_impulse(j.a, j.b, j.row, j.def.impulse_x, j.def.impulse_y, j.def.motor_impulse + j.def.impulse_z,
                             false);
}

// The motor goes first, so the constraint solve that follows works on velocities that already
// include the motor's push.
void velocity_slider(Context& j) {
    JointDef& d = j.def;
    if (d.motor_enabled && d.limit_state != LimitState::equal) {
        const double lambda = j.row.mass * (d.motor_speed - axial_velocity(j));
        const double old = d.motor_impulse;
        const double max_impulse = j.h * d.max_motor_force;
        // The accumulated total is clamped, not the increment. With h 0.01 and a maximum force of
        // 100 the bound is 1.0: an old value of 0.9 plus 0.3 is stored as 1.0, and only 0.1 is
        // applied.
        d.motor_impulse = std::clamp(old + lambda, -max_impulse, max_impulse);
        apply_axis_joint_impulse(j.a, j.b, j.row, 0.0, 0.0, d.motor_impulse - old, false);
    }
    const Vec2 cdot1{perpendicular_velocity(j), j.b.w - j.a.w};
    if (d.limit_enabled && d.limit_state != LimitState::inactive) {
        const double cdot2 = axial_velocity(j);
        const Vec3 old{d.impulse_x, d.impulse_y, d.impulse_z};
        const Vec3 delta = solve_3x3(j.row.k, {-cdot1.x, -cdot1.y, -cdot2});
        double z = old.z + delta.z;
        // A limit may only push back into the range: towards larger translation at the lower end,
        // towards smaller at the upper end. An equal state may push both ways and is not clamped.
        if (d.limit_state == LimitState::at_lower)
            z = std::max(z, 0.0);
        else if (d.limit_state == LimitState::at_upper)
            z = std::min(z, 0.0);
        // Clamping z makes the x and y of the 3x3 solution outdated. They are solved again with
        // the true change in z moved to the right-hand side; if the clamp changed nothing, the
        // same values come out.
        const Vec2 rhs = -cdot1 - (z - old.z) * Vec2{j.row.k.ez.x, j.row.k.ez.y};
        // Adding the old values makes xy the new totals, which is why the differences are applied
        // below.
        const Vec2 xy = solve_2x2(j.row.k, rhs) + Vec2{old.x, old.y};
        d.impulse_x = xy.x;
        d.impulse_y = xy.y;
        d.impulse_z = z;
        apply_axis_joint_impulse(j.a, j.b, j.row, xy.x - old.x, xy.y - old.y, z - old.z, false);
    } else {
        const Vec2 delta = solve_2x2(j.row.k, -cdot1);
        d.impulse_x += delta.x;
        d.impulse_y += delta.y;
        apply_axis_joint_impulse(j.a, j.b, j.row, delta.x, delta.y, 0.0, false);
    }
}

// Returns whether the errors found before this correction were within tolerance, so a pass that
// has just repaired a large error still returns false.
bool position_slider(Context& j) {
    const JointDef& d = j.def;
    const AxisFrame f = axis_frame(j);
    // The fresh frame goes into a copy, leaving the row that the velocity steps use as
    // setup_slider filled it.
    JointRow current = j.row;
    store_frame(current, f);
    const Vec2 c1{dot(f.perp, f.d), j.b.a - j.a.a - d.reference_angle};
    double linear_error = std::abs(c1.x);
    const double angular_error = std::abs(c1.y);
    bool active = false;
    double c2 = 0.0;
    if (d.limit_enabled) {
        const double translation = dot(f.axis, f.d);
        if (std::abs(d.upper_translation - d.lower_translation) < equal_translation_limits) {
            c2 = std::clamp(translation, -max_linear_correction, max_linear_correction);
            linear_error = std::max(linear_error, std::abs(translation));
            active = true;
        } else if (translation <= d.lower_translation) {
            // The slop is left uncorrected so the body comes to rest just past the limit and the
            // contact with it stays active. With lower 0 and translation -0.015, c2 is about
            // -0.01; at -0.003 it is 0. The reported error keeps the full distance.
            c2 = std::clamp(translation - d.lower_translation + linear_slop, -max_linear_correction, 0.0);
            linear_error = std::max(linear_error, d.lower_translation - translation);
            active = true;
        } else if (translation >= d.upper_translation) {
            c2 = std::clamp(translation - d.upper_translation - linear_slop, 0.0, max_linear_correction);
            linear_error = std::max(linear_error, translation - d.upper_translation);
            active = true;
        }
        c2 = double(float(c2));
    }
    const Mat33 k = slider_matrix(j, f);
    Vec3 impulse;
    if (active) {
        const Vec3 s = solve_3x3(k, {c1.x, c1.y, c2});
        impulse = {-s.x, -s.y, -s.z};
    } else {
        // With no limit reached the axis is free, so only drift and angle are corrected.
        const Vec2 s = solve_2x2(k, c1);
        impulse = {-s.x, -s.y, 0.0};
    }
    apply_axis_joint_impulse(j.a, j.b, current, impulse.x, impulse.y, impulse.z, true);
    return linear_error <= linear_slop && angular_error <= angular_slop;
}

// Prepares three separate scalar constraints instead of one matrix: perpendicular hold, rotation
// motor and axial spring, each with its own mass.
void setup_wheel(Context& j) {
    JointDef& d = j.def;
    const AxisFrame f = axis_frame(j);
    store_frame(j.row, f);
    const double ma = j.a.inv_mass, mb = j.b.inv_mass, ia = j.a.inv_inertia, ib = j.b.inv_inertia;
    const double perp_sum = ma + mb + ia * f.s1 * f.s1 + ib * f.s2 * f.s2;
    j.row.perp_mass = perp_sum > 0.0 ? 1.0 / perp_sum : perp_sum;
    const double angular = ia + ib;
    // Here mass is angular, unlike the slider's. It is zero with the motor off, so the motor step
    // in velocity_wheel adds nothing to the impulse cleared below.
    j.row.mass = d.motor_enabled && angular > 0.0 ? 1.0 / angular : 0.0;
    if (!d.motor_enabled) d.motor_impulse = 0.0;
    const double axial_sum = ma + mb + ia * f.a1 * f.a1 + ib * f.a2 * f.a2;
    if (d.frequency > 0.0 && axial_sum > 0.0) {
        const double spring_mass = 1.0 / axial_sum;
        const double omega = two_pi * d.frequency;
        const double k = spring_mass * omega * omega;
        // Stiffness and damping become a softness (gamma) and a velocity bias. For spring_mass 1,
        // omega 10, damping ratio 0.5 and h 0.01, k is 100, product is 0.11 and gamma about 9.09;
        // a projection of 0.1 then gives a bias of about 0.91.
        const double product = j.h * (2.0 * spring_mass * d.damping_ratio * omega + j.h * k);
        j.row.gamma = product > 0.0 ? 1.0 / product : product;
        j.row.bias = dot(f.d, f.axis) * j.h * k * j.row.gamma;
        const double total = axial_sum + j.row.gamma;
        j.row.spring_mass = total > 0.0 ? 1.0 / total : 0.0;
    } else {
        // Without a spring no axial impulse may carry over into warm_wheel.
        d.impulse_z = 0.0;
    }
}

// The motor impulse goes into the angular slot, because a wheel's motor turns the bodies, while a
// slider's motor pushes along the axis.
void warm_wheel(Context& j) {
    apply_axis_joint_impulse(j.a, j.b, j.row, j.def.impulse_x, j.def.motor_impulse, j.def.impulse_z, false);
}

// Solves spring, motor and perpendicular hold in turn, each reading the velocities left by the one
// before. The hold comes last, so the other two cannot disturb it within the pass.
void velocity_wheel(Context& j) {
    JointDef& d = j.def;
    // The gamma term feeds the accumulated impulse back, so the spring yields more the harder it
    // already pushes.
    const double spring = -j.row.spring_mass * (axial_velocity(j) + j.row.bias + j.row.gamma * d.impulse_z);
    d.impulse_z += spring;
    apply_axis_joint_impulse(j.a, j.b, j.row, 0.0, 0.0, spring, false);

    const double lambda = -j.row.mass * (j.b.w - j.a.w - d.motor_speed);
    const double old = d.motor_impulse;
    const double max_impulse = j.h * d.max_motor_torque;
    d.motor_impulse = std::clamp(old + lambda, -max_impulse, max_impulse);
    apply_axis_joint_impulse(j.a, j.b, j.row, 0.0, d.motor_impulse - old, 0.0, false);

    const double point = -j.row.perp_mass * perpendicular_velocity(j);
    d.impulse_x += point;
    apply_axis_joint_impulse(j.a, j.b, j.row, point, 0.0, 0.0, false);
}

// Corrects only the drift off the axis; movement along it belongs to the spring. The mass uses the
// arms stored by setup_wheel, while direction and error come from the current positions.
bool position_wheel(Context& j) {
    const double ma = j.a.inv_mass, mb = j.b.inv_mass, ia = j.a.inv_inertia, ib = j.b.inv_inertia;
    const double k = ma + mb + ia * j.row.s1 * j.row.s1 + ib * j.row.s2 * j.row.s2;
    const AxisFrame f = axis_frame(j);
    const double c = dot(f.d, f.perp);
    const double impulse = k != 0.0 ? -c / k : 0.0;
    JointRow current = j.row;
    store_frame(current, f);
    apply_axis_joint_impulse(j.a, j.b, current, impulse, 0.0, 0.0, true);
    return std::abs(c) <= linear_slop;
}

}  // namespace kerva::cpu::joints

// Joints that hold a point: revolute, weld, friction, motor and target.
#include <algorithm>
#include <cmath>

#include "physics/cpu/joint_kinds.h"

namespace kerva::cpu::joints {
namespace {

// Angle limits closer together than this are treated as a single fixed angle, which may push both
// ways.
constexpr double equal_angle_limits = 0.06981317177026089;
constexpr double target_angular_factor = 0.9800000190734863;

// True only if neither body can turn. Motor and limit are then skipped, as there is no angular
// response to solve for.
bool no_rotation(const Context& j) { return j.a.inv_inertia + j.b.inv_inertia == 0.0; }

// The point part of revolute and weld joints: drive the anchors' relative
// velocity to zero.
void solve_point_velocity(Context& j) {
    // Uses the matrix and arms already in the row. The impulse is unclamped, as a point must be
    // held in every direction.
    const Vec2 delta = solve_2x2(j.row.k, -relative_anchor_velocity(j));
    j.def.impulse_x += delta.x;
    j.def.impulse_y += delta.y;
    apply_joint_impulse(j.a, j.b, j.row.r_a, j.row.r_b, delta, 0.0, false);
}

// Angular impulse clamped to the step's share of max torque.
void solve_clamped_angular(Context& j, double cdot, double max_torque) {
    const double lambda = -j.row.mass * cdot;
    const double old = j.def.impulse_z;
    const double max_impulse = j.h * max_torque;
    // Clamps the running total, so later passes can take back what earlier ones gave. With a bound
    // of 0.5, an old 0.4 plus 0.3 becomes 0.5 and only 0.1 is applied.
    j.def.impulse_z = std::clamp(old + lambda, -max_impulse, max_impulse);
    const double change = j.def.impulse_z - old;
    j.a.w -= j.a.inv_inertia * change;
    j.b.w += j.b.inv_inertia * change;
}

// Linear impulse whose accumulated length stays within the step's max force.
void solve_capped_linear(Context& j, Vec2 cdot) {
    const Vec2 delta = solve_2x2(j.row.k, -cdot);
    const Vec2 old{j.def.impulse_x, j.def.impulse_y};
    // The cap is on the total and not on delta, so repeated passes cannot add up to more than the
    // maximum force allows.
    const Vec2 updated = capped(old + delta, j.h * j.def.max_force);
    j.def.impulse_x = updated.x;
    j.def.impulse_y = updated.y;
    apply_joint_impulse(j.a, j.b, j.row.r_a, j.row.r_b, updated - old, 0.0, false);
}

// Position correction of a point constraint at the bodies' current angles.
double solve_point_position(Context& j) {
    // The arms are rebuilt here because an angular correction may have turned the bodies just
    // before.
    const Vec2 ra = anchor_arm(j.a, j.def.local_anchor_a);
    const Vec2 rb = anchor_arm(j.b, j.def.local_anchor_b);
    const Vec2 c = j.b.c + rb - j.a.c - ra;
    const Vec2 impulse = -solve_2x2(point_mass_matrix(j.a, j.b, ra, rb), c);
    apply_joint_impulse(j.a, j.b, ra, rb, impulse, 0.0, true);
    // The error from before the correction, which callers compare with the slop.
    return length(c);
}

}  // namespace

// Settles the limit state and clears impulses that no longer apply, so it must come before
// warm_revolute. The angular mass and the matrix have to be in the row already.
void setup_revolute(Context& j) {
    JointDef& d = j.def;
    const bool fixed = no_rotation(j);
    if (!d.motor_enabled || fixed) d.motor_impulse = 0.0;
    if (d.limit_enabled && !fixed) {
        const double angle = j.b.a - j.a.a - d.reference_angle;
        if (std::abs(d.upper_angle - d.lower_angle) < equal_angle_limits) {
            d.limit_state = LimitState::equal;
        } else if (angle <= d.lower_angle) {
            // On first reaching this limit the old impulse may have come from the other one and
            // have the wrong sign. Remaining at the limit keeps it for the warm start.
            if (d.limit_state != LimitState::at_lower) d.impulse_z = 0.0;
            d.limit_state = LimitState::at_lower;
        } else if (angle >= d.upper_angle) {
            if (d.limit_state != LimitState::at_upper) d.impulse_z = 0.0;
            d.limit_state = LimitState::at_upper;
        } else {
            d.limit_state = LimitState::inactive;
            d.impulse_z = 0.0;
        }
    } else {
        d.limit_state = LimitState::inactive;
        d.impulse_z = 0.0;
    }
}

void warm_revolute(Context& j) {
    // Motor and limit both act on the relative angle, so one angular impulse carries their sum.
    apply_joint_impulse(j.a, j.b, j.row.r_a, j.row.r_b, {j.def.impulse_x, j.def.impulse_y},
                        j.def.motor_impulse + j.def.impulse_z, false);
}

void velocity_revolute(Context& j) {
    JointDef& d = j.def;
    const bool fixed = no_rotation(j);
    // With equal limits the angle is locked and the motor would only work against the limit, so it
    // is skipped.
    if (d.motor_enabled && d.limit_state != LimitState::equal && !fixed) {
        const double lambda = -j.row.mass * (j.b.w - j.a.w - d.motor_speed);
        const double old = d.motor_impulse;
        const double max_impulse = j.h * d.max_motor_torque;
        d.motor_impulse = std::clamp(old + lambda, -max_impulse, max_impulse);
        const double change = d.motor_impulse - old;
        j.a.w -= j.a.inv_inertia * change;
        j.b.w += j.b.inv_inertia * change;
    }
    // With no active limit the angle is free and only the point needs solving.
    if (!(d.limit_enabled && d.limit_state != LimitState::inactive && !fixed)) {
        solve_point_velocity(j);
        return;
    }
    const Vec2 cdot1 = relative_anchor_velocity(j);
    const double cdot2 = j.b.w - j.a.w;
    // Point and angle are solved together, because an impulse at the anchors also turns the
    // bodies.
    Vec3 delta = solve_3x3(j.row.k, {-cdot1.x, -cdot1.y, -cdot2});
    auto add_all = [&] {
        d.impulse_x += delta.x;
        d.impulse_y += delta.y;
        d.impulse_z += delta.z;
    };
    if (d.limit_state == LimitState::equal) {
        add_all();
    } else {
        const double updated = d.impulse_z + delta.z;
        // The lower limit may only hold a total at or above zero, the upper one at or below zero.
        const bool keeps_sign = d.limit_state == LimitState::at_lower ? updated >= 0.0 : updated <= 0.0;
        if (keeps_sign) {
            add_all();
        } else {
            // The limit lets go, so its total becomes exactly zero and the point is solved again
            // with that change taken into account. At the lower limit a total of 0.2 with delta
            // -0.5 would end at -0.3; instead -0.2 is applied.
            const Vec2 rhs = -cdot1 + d.impulse_z * Vec2{j.row.k.ez.x, j.row.k.ez.y};
            const Vec2 reduced = solve_2x2(j.row.k, rhs);
            delta = {reduced.x, reduced.y, -d.impulse_z};
            d.impulse_x += reduced.x;
            d.impulse_y += reduced.y;
            d.impulse_z = 0.0;
        }
    }
    apply_joint_impulse(j.a, j.b, j.row.r_a, j.row.r_b, {delta.x, delta.y}, delta.z, false);
}

// The angle is corrected before the point, because turning the bodies moves the anchors. Relies on
// the limit state chosen by setup_revolute.
bool position_revolute(Context& j) {
    const JointDef& d = j.def;
    double angular_error = 0.0;
    if (d.limit_enabled && d.limit_state != LimitState::inactive && !no_rotation(j)) {
        const double angle = j.b.a - j.a.a - d.reference_angle;
        double c = 0.0;
        if (d.limit_state == LimitState::equal) {
            c = std::clamp(angle - d.lower_angle, -max_angular_correction, max_angular_correction);
            angular_error = std::abs(c);
        } else if (d.limit_state == LimitState::at_lower) {
            c = angle - d.lower_angle;
            angular_error = -c;
            // Corrects only what exceeds the slop. For lower 0 and angle -0.05 the error is 0.05
            // but c is about -0.015, and the resulting positive impulse increases the angle.
            c = std::clamp(c + angular_slop, -max_angular_correction, 0.0);
        } else {
            c = angle - d.upper_angle;
            angular_error = c;
            c = std::clamp(c - angular_slop, 0.0, max_angular_correction);
        }
        c = double(float(c));
        const double impulse = -j.row.mass * c;
        j.a.a -= j.a.inv_inertia * impulse;
        j.b.a += j.b.inv_inertia * impulse;
    }
    const double position_error = solve_point_position(j);
    return position_error <= linear_slop && angular_error <= angular_slop;
}

// Only the angle can be springy; the point stays rigid. Without a frequency nothing is prepared
// here and velocity_weld relies on the matrix already in the row.
void setup_weld(Context& j) {
    if (j.def.frequency > 0.0) {
        const double inv = j.a.inv_inertia + j.b.inv_inertia;
        const double m = inv > 0.0 ? 1.0 / inv : 0.0;
        const double c = j.b.a - j.a.a - j.def.reference_angle;
        const Soft s = soft_constraint(m, c, j.def.frequency, j.def.damping_ratio, j.h);
        j.row.gamma = s.gamma;
        j.row.bias = s.bias;
        // The softness is added to the inverse inertia, so the spring's impulse is smaller than
        // that of a rigid lock.
        const double total = inv + s.gamma;
        j.row.mass = total != 0.0 ? 1.0 / total : 0.0;
    }
}

void velocity_weld(Context& j) {
    JointDef& d = j.def;
    if (d.frequency > 0.0) {
        // The bias draws the angle back to its reference, while gamma times the accumulated
        // impulse lets the spring give way.
        const double lambda = -j.row.mass * (j.b.w - j.a.w + j.row.bias + j.row.gamma * d.impulse_z);
        d.impulse_z += lambda;
        j.a.w -= j.a.inv_inertia * lambda;
        j.b.w += j.b.inv_inertia * lambda;
        solve_point_velocity(j);
        return;
    }
    // Without angular response the 3x3 system has no solution, so only the point is held.
    if (!(j.row.k.ez.z > 0.0)) {
        solve_point_velocity(j);
        return;
    }
    const Vec2 cdot1 = relative_anchor_velocity(j);
    const Vec3 delta = solve_3x3(j.row.k, {-cdot1.x, -cdot1.y, -(j.b.w - j.a.w)});
    d.impulse_x += delta.x;
    d.impulse_y += delta.y;
    d.impulse_z += delta.z;
    apply_joint_impulse(j.a, j.b, j.row.r_a, j.row.r_b, {delta.x, delta.y}, delta.z, false);
}

bool position_weld(Context& j) {
    const JointDef& d = j.def;
    // The spring looks after the angle, so a soft weld corrects and tests only its point.
    if (d.frequency > 0.0) return solve_point_position(j) <= linear_slop;
    const Vec2 ra = anchor_arm(j.a, d.local_anchor_a);
    const Vec2 rb = anchor_arm(j.b, d.local_anchor_b);
    const Vec2 c1 = j.b.c + rb - j.a.c - ra;
    const double c2 = j.b.a - j.a.a - d.reference_angle;
    const Mat33 k = point_mass_matrix(j.a, j.b, ra, rb);
    Vec3 impulse;
    // The matrix is rebuilt at the current angles. The full solve needs at least one body that can
    // turn; otherwise the angular impulse stays zero.
    if (j.a.inv_inertia + j.b.inv_inertia > 0.0) {
        const Vec3 s = solve_3x3(k, {c1.x, c1.y, c2});
        impulse = {-s.x, -s.y, -s.z};
    } else {
        const Vec2 s = solve_2x2(k, c1);
        impulse = {-s.x, -s.y, 0.0};
    }
    apply_joint_impulse(j.a, j.b, ra, rb, {impulse.x, impulse.y}, impulse.z, true);
    return length(c1) <= linear_slop && std::abs(c2) <= angular_slop;
}

// Nothing to add: velocity_friction uses only the arms, matrix and mass that the row must already
// contain.
void setup_friction(Context&) {}

// Opposes all relative motion, first turning and then sliding, each up to its own limit, so the
// linear solve sees the updated spin.
void velocity_friction(Context& j) {
    solve_clamped_angular(j, j.b.w - j.a.w, j.def.max_torque);
    solve_capped_linear(j, relative_anchor_velocity(j));
}

void setup_motor(Context& j) {
    // Replaces the arms in the row with ones taken from local_centre instead of the anchors. The
    // matrix depends on them and is therefore rebuilt afterwards.
    j.row.r_a = rotate_by(j.a.a, -j.a.local_centre);
    j.row.r_b = rotate_by(j.b.a, -j.b.local_centre);
    j.row.k = point_mass_matrix(j.a, j.b, j.row.r_a, j.row.r_b);
    // How far b is from its wanted place, with the offset given in a's frame and so turning with
    // a.
    j.row.error = j.b.c + j.row.r_b - j.a.c - j.row.r_a - rotate_by(j.a.a, j.def.linear_offset);
    j.row.angular_error = j.b.a - j.a.a - j.def.reference_angle;
}

void velocity_motor(Context& j) {
    // Turns an error into a correcting speed: factor 0.3, h 0.01 and an error of 0.1 give 3. A
    // zero step drops the correction and avoids the division.
    const double f = j.h > 0.0 ? j.def.correction_factor / j.h : 0.0;
    solve_clamped_angular(j, j.b.w - j.a.w + f * j.row.angular_error, j.def.max_torque);
    solve_capped_linear(j, relative_anchor_velocity(j) + f * j.row.error);
}

// Pulls only body b towards a fixed target; a's mass and velocity play no part.
void setup_target(Context& j) {
    const SolverBody& b = j.b;
    j.row.r_a = {};
    const double mass = b.inv_mass != 0.0 ? 1.0 / b.inv_mass : 0.0;
    // An error of 1.0 is passed so that the returned bias is a factor per unit of distance; it is
    // multiplied by the real offset vector below.
    const Soft s = soft_constraint(mass, 1.0, j.def.frequency, j.def.damping_ratio, j.h);
    j.row.gamma = s.gamma;
    const double beta = s.bias;
    const Vec2 rb = j.row.r_b;
    j.row.k = Mat33{};
    // Gamma is added to the diagonal only, which softens both directions equally.
    j.row.k.ex = {b.inv_mass + b.inv_inertia * rb.y * rb.y + s.gamma, -b.inv_inertia * rb.x * rb.y, 0.0};
    j.row.k.ey = {j.row.k.ex.y, b.inv_mass + b.inv_inertia * rb.x * rb.x + s.gamma, 0.0};
    j.row.error = beta * (b.c + rb - j.def.target);
    // Damps b's spin on every call, from 10 to about 9.8, so calling the set-up twice in a step
    // would damp it twice.
    j.b.w *= target_angular_factor;
}

// Acts on b alone, as the target has no body to push back on.
void warm_target(Context& j) {
    const Vec2 p{j.def.impulse_x, j.def.impulse_y};
    j.b.v += j.b.inv_mass * p;
    j.b.w += j.b.inv_inertia * cross(j.row.r_b, p);
}

void velocity_target(Context& j) {
    const Vec2 cdot = j.b.v + cross(j.b.w, j.row.r_b);
    const Vec2 old{j.def.impulse_x, j.def.impulse_y};
    // Aims for a velocity that closes the stored error, less the share that gamma gives up for the
    // impulse already applied.
    const Vec2 delta = solve_2x2(j.row.k, -(cdot + j.row.error + j.row.gamma * old));
    const Vec2 updated = capped(old + delta, j.h * j.def.max_force);
    j.def.impulse_x = updated.x;
    j.def.impulse_y = updated.y;
    // The cap may have shortened the total, so the velocities receive the actual change and not
    // delta.
    const Vec2 change = updated - old;
    j.b.v += j.b.inv_mass * change;
    j.b.w += j.b.inv_inertia * cross(j.row.r_b, change);
}

}  // namespace kerva::cpu::joints

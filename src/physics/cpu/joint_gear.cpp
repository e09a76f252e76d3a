// The gear joint: couples the coordinates of two revolute or slider joints.
#include "physics/cpu/joint_kinds.h"

namespace kerva::cpu::joints {
namespace {

// Jacobian, coordinate and effective mass of a gear at the current positions;
// body order a, b, c, d.
struct GearRows {
    Vec2 linear[4];
    double angular[4] = {0.0, 0.0, 0.0, 0.0};
    double coordinate = 0.0;
    double mass = 0.0;
};

// Describes one half of the gear for side_rows. It holds references to the bodies, so it must not
// outlive them. The factor is 1.0 for the first half and the gear ratio for the second.
struct GearSide {
    const SolverBody& moving;   // a or b
    const SolverBody& support;  // c or d
    Vec2 anchor;
    Vec2 support_anchor;
    Vec2 support_axis;
    double reference_angle;
    bool slider;
    double factor;
};

// Fills the rows of one side (moving body index m, support index s) and
// returns its coordinate.
double side_rows(const GearSide& side, GearRows& rows, int m, int s) {
    // A revolute side is pure rotation, so its linear rows are zero. Moving at 1.5, support at 0.5
    // and reference 0.2 give a coordinate of 0.8.
    if (!side.slider) {
        rows.linear[m] = {};
        rows.linear[s] = {};
        rows.angular[m] = side.factor;
        rows.angular[s] = -side.factor;
        return side.moving.a - side.support.a - side.reference_angle;
    }
    // The sliding axis is fixed in the support body and turns with it, so it is rotated by the
    // support's angle.
    const Vec2 u = rotate_by(side.support.a, side.support_axis);
    const Vec2 r = anchor_arm(side.moving, side.anchor);
    const Vec2 rc = anchor_arm(side.support, side.support_anchor);
    rows.linear[m] = side.factor * u;
    rows.linear[s] = -side.factor * u;
    rows.angular[m] = side.factor * cross(r, u);
    rows.angular[s] = -side.factor * cross(rc, u);
    // The coordinate is returned without the factor, which is already in the rows; setup_gear_rows
    // applies the ratio to it.
    return dot((side.moving.c + r) - (side.support.c + rc), u);
}

GearRows setup_gear_rows(const Context& j) {
    const JointDef& d = j.def;
    GearRows rows;
    const double c1 = side_rows({j.a, *j.c, d.local_anchor_a, d.local_anchor_c, d.local_axis_c, d.reference_angle_a,
                                 d.joint1_slider != 0, 1.0},
                                rows, 0, 2);
    const double c2 = side_rows({j.b, *j.d, d.local_anchor_b, d.local_anchor_d, d.local_axis_d, d.reference_angle_b,
                                 d.joint2_slider != 0, d.ratio},
                                rows, 1, 3);
    // With ratio 2, coordinates 3 and -1 combine to 1. The second side's rows carry the same
    // ratio, so they remain the derivative of this sum.
    rows.coordinate = c1 + d.ratio * c2;
    const SolverBody* bodies[4] = {&j.a, &j.b, j.c, j.d};
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += bodies[i]->inv_mass * length_sq(rows.linear[i]) +
               bodies[i]->inv_inertia * rows.angular[i] * rows.angular[i];
    // If no body can respond, the mass is zero and the gear applies no impulse.
    rows.mass = sum > 0.0 ? 1.0 / sum : 0.0;
    return rows;
}

// Moves either positions or velocities along the given rows. Each slot is added in turn, so a body
// that fills two slots receives both parts.
void apply_gear_impulse(Context& j, const Vec2 linear[4], const double angular[4], double impulse, bool positions) {
    SolverBody* bodies[4] = {&j.a, &j.b, j.c, j.d};
    for (int i = 0; i < 4; ++i) {
        SolverBody& b = *bodies[i];
        (positions ? b.c : b.v) += (b.inv_mass * impulse) * linear[i];
        (positions ? b.a : b.w) += b.inv_inertia * impulse * angular[i];
    }
}

}  // namespace

// Keeps the rows for the warm start and the velocity steps; position_gear builds its own, since
// the bodies have moved by then.
void setup_gear(Context& j) {
    const GearRows rows = setup_gear_rows(j);
    for (int i = 0; i < 4; ++i) {
        j.row.gear_linear[i] = rows.linear[i];
        j.row.gear_angular[i] = rows.angular[i];
    }
    j.row.mass = rows.mass;
}

void warm_gear(Context& j) { apply_gear_impulse(j, j.row.gear_linear, j.row.gear_angular, j.def.impulse_x, false); }

// The impulse is not clamped, because a gear must transmit motion in both directions.
void velocity_gear(Context& j) {
    const SolverBody* bodies[4] = {&j.a, &j.b, j.c, j.d};
    double cdot = 0.0;
    for (int i = 0; i < 4; ++i) cdot += dot(j.row.gear_linear[i], bodies[i]->v) + j.row.gear_angular[i] * bodies[i]->w;
    const double lambda = -j.row.mass * cdot;
    j.def.impulse_x += lambda;
    apply_gear_impulse(j, j.row.gear_linear, j.row.gear_angular, lambda, false);
}

// Returns true whatever error remains, so the result says nothing about how well the gear is
// aligned.
bool position_gear(Context& j) {
    const GearRows rows = setup_gear_rows(j);
    const double impulse = -rows.mass * (rows.coordinate - j.def.constant);
    apply_gear_impulse(j, rows.linear, rows.angular, impulse, true);
    return true;
}

}  // namespace kerva::cpu::joints

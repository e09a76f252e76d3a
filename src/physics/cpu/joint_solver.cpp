// Joint constraints: building, the common set-up, dispatch by kind, reactions.
#include <stdexcept>

#include "physics/cpu/joint_kinds.h"

namespace kerva::cpu {

using namespace joints;

namespace {

double dot3(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross3(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A row of the dispatch table. init_joint_velocities runs setup and then warm,
// solve_joint_velocities runs velocity, and solve_joint_positions runs position. A false from
// position marks the whole position pass as unsolved.
struct KindSteps {
    void (*setup)(Context&);
    void (*warm)(Context&);
    void (*velocity)(Context&);
    bool (*position)(Context&);
};

// Stands in for the kinds that have no position correction, so that they never hold back the
// result of solve_joint_positions.
bool always_solved(Context&) { return true; }

// Warm start of the kinds whose impulse is a point impulse (x, y) plus an
// angular impulse (motor + z).
void warm_point(Context& j) {
    apply_joint_impulse(j.a, j.b, j.row.r_a, j.row.r_b, {j.def.impulse_x, j.def.impulse_y},
                        j.def.motor_impulse + j.def.impulse_z, false);
}

const KindSteps& steps_of(JointKind kind) {
    // The rows must follow the numeric order of JointKind, which starts at 1: the kind with value
    // 1 takes row 0, revolute. A row out of place would run another kind's steps on the joint.
    static const KindSteps table[] = {
        {setup_revolute, warm_revolute, velocity_revolute, position_revolute},
        {setup_slider, warm_slider, velocity_slider, position_slider},
        {setup_distance, warm_along_u, velocity_distance, position_distance},
        {setup_pulley, warm_pulley, velocity_pulley, position_pulley},
        {setup_target, warm_target, velocity_target, always_solved},
        {setup_gear, warm_gear, velocity_gear, position_gear},
        {setup_wheel, warm_wheel, velocity_wheel, position_wheel},
        {setup_weld, warm_point, velocity_weld, position_weld},
        {setup_friction, warm_point, velocity_friction, always_solved},
        {setup_rope, warm_along_u, velocity_rope, position_rope},
        {setup_motor, warm_point, velocity_motor, always_solved},
    };
    // There is no range check here. It relies on build_joint_constraints having refused unknown
    // kinds.
    return table[std::int32_t(kind) - 1];
}

Context context_of(JointConstraints& jc, std::size_t i) {
    JointDef& def = jc.defs[i];
    SolverBody* c = nullptr;
    SolverBody* d = nullptr;
    // The support bodies are looked up for gears alone, because body_c and body_d are range
    // checked for that kind only. Other kinds get null pointers, so their steps must not use c or
    // d.
    if (def.kind == JointKind::gear) {
        c = &jc.bodies[std::size_t(def.body_c)];
        d = &jc.bodies[std::size_t(def.body_d)];
    }
    return {def, jc.rows[i], jc.bodies[std::size_t(def.body_a)], jc.bodies[std::size_t(def.body_b)], c, d, jc.h};
}

}  // namespace

// Solves k * x = b with ex, ey and ez as the columns. The determinant is the triple product of the
// columns, and each unknown comes from the same product with b put in place of its column.
Vec3 solve_3x3(const Mat33& k, Vec3 b) {
    double det = dot3(k.ex, cross3(k.ey, k.ez));
    if (det == 0.0) return {};
    det = 1.0 / det;
    return {det * dot3(b, cross3(k.ey, k.ez)), det * dot3(k.ex, cross3(b, k.ez)), det * dot3(k.ex, cross3(k.ey, b))};
}

// Reads only the x and y parts of ex and ey. With ex = (2, 0), ey = (0, 4) and b = (2, 4) the
// determinant is 8 and the result is (1, 1).
Vec2 solve_2x2(const Mat33& k, Vec2 b) {
    const double a11 = k.ex.x, a12 = k.ey.x, a21 = k.ex.y, a22 = k.ey.y;
    double det = a11 * a22 - a12 * a21;
    if (det == 0.0) return {};
    det = 1.0 / det;
    return {det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x)};
}

namespace joints {

// Turns a frequency and damping ratio into a spring k and damper d for the mass m, then into the
// softness gamma, the velocity bias for the error c, and the softened mass. A frequency of 0 makes
// k, d and product 0, so gamma and bias are 0 and mass is m again: a rigid constraint.
Soft soft_constraint(double m, double c, double frequency, double damping_ratio, double h) {
    Soft s;
    const double omega = two_pi * frequency;
    const double k = m * omega * omega;
    const double d = 2.0 * m * damping_ratio * omega;
    const double product = h * (d + h * k);
    s.gamma = product != 0.0 ? 1.0 / product : 0.0;
    s.bias = c * h * k * s.gamma;
    // gamma adds to the inverse mass, so a softer spring gives a smaller effective mass. The zero
    // tests keep a massless constraint at mass 0 instead of dividing by zero.
    const double inv = (m != 0.0 ? 1.0 / m : 0.0) + s.gamma;
    s.mass = inv != 0.0 ? 1.0 / inv : 0.0;
    return s;
}

// Builds the matrix that maps an impulse (x, y, angular) at the anchors to the change of relative
// velocity. It is not inverted here; solve_2x2 and solve_3x3 do the solving. With inverse masses
// of 1 and no inverse inertia it is diag(2, 2, 0), which solve_2x2 can handle but solve_3x3 finds
// singular.
Mat33 point_mass_matrix(const SolverBody& a, const SolverBody& b, Vec2 ra, Vec2 rb) {
    const double ma = a.inv_mass, mb = b.inv_mass, ia = a.inv_inertia, ib = b.inv_inertia;
    Mat33 k;
    k.ex = {ma + mb + ia * ra.y * ra.y + ib * rb.y * rb.y, -ia * ra.x * ra.y - ib * rb.x * rb.y,
            -ia * ra.y - ib * rb.y};
    // The matrix is symmetric, so the entries below the diagonal are reused; a change to one
    // off-diagonal term must keep that symmetry.
    k.ey = {k.ex.y, ma + mb + ia * ra.x * ra.x + ib * rb.x * rb.x, ia * ra.x + ib * rb.x};
    k.ez = {k.ex.z, k.ey.z, ia + ib};
    return k;
}

// The arm runs from the mass centre to the anchor, turned by the body's current rotation. It goes
// stale once that rotation changes.
Vec2 anchor_arm(const SolverBody& body, Vec2 local_anchor) {
    return rotate_by(body.a, local_anchor - body.local_centre);
}

// Velocity of b's anchor minus that of a's. It needs the arms that init_joint_velocities stores in
// the row.
Vec2 relative_anchor_velocity(const Context& j) {
    return j.b.v + cross(j.b.w, j.row.r_b) - j.a.v - cross(j.a.w, j.row.r_a);
}

// The impulse acts with a minus sign on a and a plus sign on b, so it adds no net linear momentum.
// With positions set, the same arithmetic corrects c and a of the bodies instead of v and w.
void apply_joint_impulse(SolverBody& a, SolverBody& b, Vec2 ra, Vec2 rb, Vec2 p, double l, bool positions) {
    Vec2& la = positions ? a.c : a.v;
    Vec2& lb = positions ? b.c : b.v;
    double& wa = positions ? a.a : a.w;
    double& wb = positions ? b.a : b.w;
    la -= a.inv_mass * p;
    wa -= a.inv_inertia * (cross(ra, p) + l);
    lb += b.inv_mass * p;
    wb += b.inv_inertia * (cross(rb, p) + l);
}

// Here x acts along dir2, z along dir1 and y is purely angular. The lever arms s1, s2, a1 and a2
// must already be in the row, since they replace the cross products of apply_joint_impulse.
void apply_axis_joint_impulse(SolverBody& a, SolverBody& b, const JointRow& row, double x, double y, double z,
                              bool positions) {
    Vec2& la = positions ? a.c : a.v;
    Vec2& lb = positions ? b.c : b.v;
    double& wa = positions ? a.a : a.w;
    double& wb = positions ? b.a : b.w;
    const Vec2 p = x * row.dir2 + z * row.dir1;
    la -= a.inv_mass * p;
    wa -= a.inv_inertia * (x * row.s1 + y + z * row.a1);
    lb += b.inv_mass * p;
    wb += b.inv_inertia * (x * row.s2 + y + z * row.a2);
}

// Shortens the impulse without turning it: (3, 4) under a cap of 2.5 becomes (1.5, 2).
Vec2 capped(Vec2 impulse, double max_length) {
    if (length_sq(impulse) > max_length * max_length) return max_length * normalized_guarded(impulse, length_guard);
    return impulse;
}

}  // namespace joints

// Checks the definitions before anything is built, so a bad one throws and leaves no partial
// result. The definitions are copied, but bodies is a view that the caller must keep alive as long
// as the constraints are used.
JointConstraints build_joint_constraints(std::span<SolverBody> bodies, std::span<const JointDef> defs) {
    const int n = int(bodies.size());
    auto inside = [n](int i) { return i >= 0 && i < n; };
    for (const JointDef& d : defs) {
        if (!inside(d.body_a) || !inside(d.body_b) || d.body_a == d.body_b)
            throw std::invalid_argument("invalid joint bodies");
        if (!valid_joint_kind(d.kind)) throw std::invalid_argument("unknown joint kind");
        if (d.kind == JointKind::gear && (!inside(d.body_c) || !inside(d.body_d)))
            throw std::invalid_argument("invalid gear support bodies");
    }
    JointConstraints jc;
    jc.bodies = bodies;
    jc.defs.assign(defs.begin(), defs.end());
    jc.rows.assign(defs.size(), JointRow{});
    return jc;
}

// Must run before the velocity passes of a step, as it fills the rows and h. The arms, matrix and
// angular mass come before setup, which may read them, and warm comes last because it works from
// the finished row.
void init_joint_velocities(JointConstraints& jc, double h, bool warm_starting, double step_ratio) {
    jc.h = h;
    for (std::size_t i = 0; i < jc.defs.size(); ++i) {
        Context j = context_of(jc, i);
        // Clears what the previous step left, so a field that a kind does not set reads as zero.
        j.row = JointRow{};
        j.row.r_a = anchor_arm(j.a, j.def.local_anchor_a);
        j.row.r_b = anchor_arm(j.b, j.def.local_anchor_b);
        j.row.k = point_mass_matrix(j.a, j.b, j.row.r_a, j.row.r_b);
        const double angular = j.a.inv_inertia + j.b.inv_inertia;
        j.row.mass = angular > 0.0 ? 1.0 / angular : 0.0;

        const KindSteps& steps = steps_of(j.def.kind);
        steps.setup(j);
        if (warm_starting) {
            // Impulses grow with the step length, so stored ones are scaled to the new step: a
            // ratio of 0.5 turns 4 into 2. Gears go into their warm start with the stored impulse
            // unscaled.
            if (j.def.kind != JointKind::gear) {
                j.def.impulse_x *= step_ratio;
                j.def.impulse_y *= step_ratio;
                j.def.impulse_z *= step_ratio;
                j.def.motor_impulse *= step_ratio;
            }
            steps.warm(j);
        } else {
            // Nothing was applied in advance, so the totals must restart at zero.
            j.def.impulse_x = j.def.impulse_y = j.def.impulse_z = 0.0;
            j.def.motor_impulse = 0.0;
        }
    }
}

// One pass in array order. A joint sees the velocities left by the joints before it, so the order
// affects the result.
void solve_joint_velocities(JointConstraints& jc) {
    for (std::size_t i = 0; i < jc.defs.size(); ++i) {
        Context j = context_of(jc, i);
        steps_of(j.def.kind).velocity(j);
    }
}

bool solve_joint_positions(JointConstraints& jc) {
    bool solved = true;
    for (std::size_t i = 0; i < jc.defs.size(); ++i) {
        Context j = context_of(jc, i);
        // The step runs even after an earlier joint failed, so one pass corrects the whole list.
        // An empty list counts as solved.
        if (!steps_of(j.def.kind).position(j)) solved = false;
    }
    return solved;
}

// Dividing by time, passed in as its inverse, turns the stored impulse into a force: an impulse of
// 2 at inv_time 60 gives 120. The directions are those of the last init_joint_velocities. A bad
// index throws from at().
Vec2 joint_reaction_force(const JointConstraints& jc, int joint, double inv_time) {
    const JointDef& d = jc.defs.at(std::size_t(joint));
    const JointRow& r = jc.rows.at(std::size_t(joint));
    switch (d.kind) {
    case JointKind::slider: return inv_time * (d.impulse_x * r.dir2 + (d.motor_impulse + d.impulse_z) * r.dir1);
    case JointKind::distance:
    case JointKind::rope: return (d.impulse_x * inv_time) * r.dir1;
    case JointKind::pulley: return (d.impulse_x * inv_time) * r.dir2;
    case JointKind::gear: return (d.impulse_x * inv_time) * r.gear_linear[0];
    // The wheel's motor impulse is angular, so it is missing here and appears in
    // joint_reaction_torque.
    case JointKind::wheel: return inv_time * (d.impulse_x * r.dir2 + d.impulse_z * r.dir1);
    default: return inv_time * Vec2{d.impulse_x, d.impulse_y};
    }
}

double joint_reaction_torque(const JointConstraints& jc, int joint, double inv_time) {
    const JointDef& d = jc.defs.at(std::size_t(joint));
    const JointRow& r = jc.rows.at(std::size_t(joint));
    switch (d.kind) {
    // For a slider impulse_y is the angular part, not a y component.
    case JointKind::slider: return d.impulse_y * inv_time;
    case JointKind::distance:
    case JointKind::rope:
    case JointKind::pulley:
    case JointKind::target: return 0.0;
    case JointKind::gear: return d.impulse_x * r.gear_angular[0] * inv_time;
    case JointKind::wheel: return d.motor_impulse * inv_time;
    default: return d.impulse_z * inv_time;
    }
}

}  // namespace kerva::cpu

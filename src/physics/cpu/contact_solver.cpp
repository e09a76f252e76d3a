// Contact constraints: set-up, warm start, velocity iterations, position correction.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "physics/cpu/contact_solver.h"

namespace kerva::cpu {
namespace {

// Solves contacts by sequential impulses: each point in turn gets the impulse that fixes its own
// velocity error, and repeated passes let neighbouring contacts settle. Constraints are built
// first, then their rows are initialised from the current body state, warm started, iterated and
// stored back to the contacts. Bodies are changed in place, so each contact sees the velocities
// left by the one before. Position correction is a separate pass that moves centres and angles
// directly and works from the manifolds, not from the rows.
constexpr double restitution_threshold = -1.0;
constexpr double epsilon = 1.1920928955078125e-7;
// The square of epsilon, for comparing against squared lengths without a root.
constexpr double epsilon_sq = 1.4210854715202004e-14;
constexpr double linear_slop = 0.004999999888241291;
// Share of the excess overlap removed per correction. Taking all of it at once would overshoot
// where several contacts push the same body.
constexpr double discrete_baumgarte = 0.20000000298023224;
constexpr double max_correction = 0.20000000298023224;
constexpr double toi_baumgarte = 0.75;
// Three times linear_slop, and 1.5 times in the mode below. Both lie deeper than the slop at which
// correction stops pushing, so the accepted limit can be reached.
constexpr double discrete_min_separation = -0.014999999664723873;
constexpr double toi_min_separation = -0.007499999832361937;

// Velocity of B's contact point as seen from A's. Normals here run from A to B, so a negative
// value along the normal means the bodies are closing.
Vec2 relative_velocity(const SolverBody& a, const SolverBody& b, Vec2 ra, Vec2 rb) {
    return b.v + cross(b.w, rb) - a.v - cross(a.w, ra);
}

// B receives the impulse and A its opposite, which preserves total momentum between movable
// bodies. A body with zero inverse mass and inertia is left unchanged.
void apply_velocity_impulse(SolverBody& a, SolverBody& b, Vec2 ra, Vec2 rb, Vec2 p) {
    a.v -= a.inv_mass * p;
    a.w -= a.inv_inertia * cross(ra, p);
    b.v += b.inv_mass * p;
    b.w += b.inv_inertia * cross(rb, p);
}

}  // namespace

// Each point lies midway between the two surfaces, radii included. For circles of radius 1 with
// centres at x = 0 and 1.5, the surfaces are at 1 and 0.5, so the point is at 0.75.
WorldPoints contact_world_points(const ContactManifold& m, double radius_a, double radius_b, const Xform& xa,
                                 const Xform& xb) {
    WorldPoints out;
    switch (m.type) {
    case ManifoldType::circles: {
        const Vec2 pa = apply(xa, m.local_point);
        const Vec2 pb = apply(xb, m.points[0].local_point);
        // Fallback for centres that practically coincide, where no direction can be derived.
        out.normal = {1.0, 0.0};
        if (length_sq(pb - pa) > epsilon_sq) out.normal = normalized_guarded(pb - pa, 0.0);
        const Vec2 ca = pa + radius_a * out.normal;
        const Vec2 cb = pb - radius_b * out.normal;
        out.points[0] = 0.5 * (ca + cb);
        break;
    }
    case ManifoldType::face_a:
    case ManifoldType::face_b: {
        const bool on_a = m.type == ManifoldType::face_a;
        const Xform& ref = on_a ? xa : xb;
        const Xform& inc = on_a ? xb : xa;
        const double ref_radius = on_a ? radius_a : radius_b;
        const double inc_radius = on_a ? radius_b : radius_a;
        out.normal = rotate(ref, m.local_normal);
        const Vec2 plane = apply(ref, m.local_point);
        for (int i = 0; i < m.point_count && i < 2; ++i) {
            const Vec2 q = apply(inc, m.points[i].local_point);
            // Shifts q along the normal onto the reference surface. With q 0.005 above the plane
            // and both radii 0.01, c_ref is at height 0.01, c_inc at -0.005 and the midpoint at
            // 0.0025.
            const Vec2 c_ref = q + (ref_radius - dot(q - plane, out.normal)) * out.normal;
            const Vec2 c_inc = q - inc_radius * out.normal;
            out.points[i] = 0.5 * (c_ref + c_inc);
        }
        // The face belongs to B, so its normal points towards A. It is turned after the loop
        // because the distances above are measured along the reference normal.
        if (!on_a) out.normal = -out.normal;
        break;
    }
    }
    return out;
}

PositionPoint contact_position_point(const ContactManifold& m, int index, double radius_a, double radius_b,
                                     const Xform& xa, const Xform& xb) {
    PositionPoint out;
    switch (m.type) {
    case ManifoldType::circles: {
        const Vec2 pa = apply(xa, m.local_point);
        const Vec2 pb = apply(xb, m.points[0].local_point);
        out.normal = normalized_guarded(pb - pa, epsilon);
        out.point = 0.5 * (pa + pb);
        out.separation = dot(pb - pa, out.normal) - radius_a - radius_b;
        break;
    }
    case ManifoldType::face_a:
    case ManifoldType::face_b: {
        const bool on_a = m.type == ManifoldType::face_a;
        const Xform& ref = on_a ? xa : xb;
        const Xform& inc = on_a ? xb : xa;
        out.normal = rotate(ref, m.local_normal);
        const Vec2 plane = apply(ref, m.local_point);
        out.point = apply(inc, m.points[index].local_point);
        out.separation = dot(out.point - plane, out.normal) - radius_a - radius_b;
        if (!on_a) out.normal = -out.normal;
        break;
    }
    }
    return out;
}

// Gives the separating speed to aim for. With restitution 0.5, an approach at -2 asks for 1, while
// one at -0.5 is above the threshold and asks for 0, so slow contacts come to rest instead of
// jittering.
double restitution_bias(double normal_velocity, double restitution) {
    return normal_velocity < restitution_threshold ? -restitution * normal_velocity : 0.0;
}

// Checks every contact before building anything, because the later loops index bodies and
// two-element arrays without checks. The result keeps spans, not copies, so the caller's bodies
// and contacts must outlive it. Row k belongs to contact k.
ContactConstraints build_contact_constraints(std::span<SolverBody> bodies, std::span<SolverContact> contacts,
                                             std::uint8_t block_solving) {
    const int n = int(bodies.size());
    for (const SolverContact& c : contacts) {
        if (c.body_a < 0 || c.body_b < 0 || c.body_a >= n || c.body_b >= n || c.body_a == c.body_b ||
            c.manifold.point_count > 2 || c.manifold.point_count < 0 || std::int32_t(c.manifold.type) > 2 ||
            std::int32_t(c.manifold.type) < 0)
            throw std::invalid_argument("invalid solver contact");
    }
    ContactConstraints cc;
    cc.bodies = bodies;
    cc.contacts = contacts;
    cc.rows.assign(contacts.size(), ContactRow{});
    cc.block_solving = block_solving;
    return cc;
}

// Must run before warm starting, as the restitution bias is taken from the velocities the bodies
// arrive with.
void init_contact_velocities(ContactConstraints& cc, bool warm_starting, double step_ratio) {
    for (std::size_t k = 0; k < cc.contacts.size(); ++k) {
        const SolverContact& sc = cc.contacts[k];
        const SolverBody& a = cc.bodies[std::size_t(sc.body_a)];
        const SolverBody& b = cc.bodies[std::size_t(sc.body_b)];
        ContactRow& row = cc.rows[k];
        row = ContactRow{};
        const WorldPoints wp = contact_world_points(sc.manifold, sc.radius_a, sc.radius_b, solver_body_transform(a),
                                                    solver_body_transform(b));
        row.point_count = sc.manifold.point_count;
        row.normal = wp.normal;
        // The normal turned a quarter clockwise: (0, 1) gives (1, 0).
        row.tangent = {wp.normal.y, -wp.normal.x};
        for (int i = 0; i < row.point_count; ++i) {
            ContactRowPoint& p = row.points[i];
            p.r_a = wp.points[i] - a.c;
            p.r_b = wp.points[i] - b.c;
            const double rn_a = cross(p.r_a, row.normal);
            const double rn_b = cross(p.r_b, row.normal);
            // Velocity change along the normal per unit of impulse. With inverse masses 1 and 0,
            // rn_a = 2 and A's inverse inertia 0.5, it is 1 + 0.5 * 4 = 3, so normal_mass is 1/3.
            // Zero means neither body can respond, and a mass of 0 then turns the solve into a
            // no-op.
            const double kn = a.inv_mass + b.inv_mass + a.inv_inertia * rn_a * rn_a + b.inv_inertia * rn_b * rn_b;
            p.normal_mass = kn > 0.0 ? 1.0 / kn : 0.0;
            const double rt_a = cross(p.r_a, row.tangent);
            const double rt_b = cross(p.r_b, row.tangent);
            const double kt = a.inv_mass + b.inv_mass + a.inv_inertia * rt_a * rt_a + b.inv_inertia * rt_b * rt_b;
            p.tangent_mass = kt > 0.0 ? 1.0 / kt : 0.0;
            p.velocity_bias = restitution_bias(dot(row.normal, relative_velocity(a, b, p.r_a, p.r_b)), sc.restitution);
            if (warm_starting) {
                // An impulse is force times time, so it is scaled when the step length changes: 3
                // stored with a ratio of 0.5 starts at 1.5. Without warm starting the freshly
                // reset row keeps zeros.
                p.normal_impulse = sc.impulses[i].normal * step_ratio;
                p.tangent_impulse = sc.impulses[i].tangent * step_ratio;
            }
        }
    }
}

// Applies the carried-over impulses to the bodies. This keeps the velocities in step with the
// totals in the rows, which the solver later adjusts by differences.
void warm_start_contacts(ContactConstraints& cc) {
    for (std::size_t k = 0; k < cc.contacts.size(); ++k) {
        SolverBody& a = cc.bodies[std::size_t(cc.contacts[k].body_a)];
        SolverBody& b = cc.bodies[std::size_t(cc.contacts[k].body_b)];
        const ContactRow& row = cc.rows[k];
        for (int i = 0; i < row.point_count; ++i) {
            if (std::abs(a.w) <= epsilon) a.w = 0.0;
            if (std::abs(b.w) <= epsilon) b.w = 0.0;
            const ContactRowPoint& p = row.points[i];
            apply_velocity_impulse(a, b, p.r_a, p.r_b, p.normal_impulse * row.normal + p.tangent_impulse * row.tangent);
        }
    }
}

void solve_contact_velocities(ContactConstraints& cc) {
    for (std::size_t k = 0; k < cc.contacts.size(); ++k) {
        const SolverContact& sc = cc.contacts[k];
        SolverBody& a = cc.bodies[std::size_t(sc.body_a)];
        SolverBody& b = cc.bodies[std::size_t(sc.body_b)];
        ContactRow& row = cc.rows[k];
        // Friction goes first, limited by the normal impulse known so far. The normal part runs
        // last so that its result, which prevents penetration, is not disturbed by friction at the
        // same contact.
        for (int i = 0; i < row.point_count; ++i) {
            ContactRowPoint& p = row.points[i];
            const Vec2 dv = relative_velocity(a, b, p.r_a, p.r_b);
            const double lambda = -p.tangent_mass * (dot(dv, row.tangent) - sc.tangent_speed);
            const double max_friction = sc.friction * p.normal_impulse;
            // The limit holds for the total, not for this pass. With friction 0.5 and normal
            // impulse 10 the limit is 5; a total of 4 plus a lambda of 3 becomes 5, and a change
            // of 1 is applied. Friction must not be negative, as std::clamp needs ordered bounds.
            const double updated = std::clamp(p.tangent_impulse + lambda, -max_friction, max_friction);
            const double change = updated - p.tangent_impulse;
            p.tangent_impulse = updated;
            apply_velocity_impulse(a, b, p.r_a, p.r_b, change * row.tangent);
        }
        for (int i = 0; i < row.point_count; ++i) {
            ContactRowPoint& p = row.points[i];
            const Vec2 dv = relative_velocity(a, b, p.r_a, p.r_b);
            const double lambda = -p.normal_mass * (dot(dv, row.normal) - p.velocity_bias);
            // Contacts push but cannot pull, so the total stays at or above zero while a single
            // change may be negative. From a total of 2, a lambda of -3 gives 0 and takes back 2.
            const double updated = std::max(p.normal_impulse + lambda, 0.0);
            const double change = updated - p.normal_impulse;
            p.normal_impulse = updated;
            apply_velocity_impulse(a, b, p.r_a, p.r_b, change * row.normal);
        }
    }
}

// Writes through the span into the caller's contacts, where the next init_contact_velocities can
// pick them up for warm starting.
void store_contact_impulses(ContactConstraints& cc) {
    for (std::size_t k = 0; k < cc.contacts.size(); ++k) {
        const ContactRow& row = cc.rows[k];
        for (int i = 0; i < row.point_count; ++i)
            cc.contacts[k].impulses[i] = {row.points[i].normal_impulse, row.points[i].tangent_impulse};
    }
}

// Returns true once the deepest overlap is within the limit, so a caller can stop iterating early.
// Depths are measured before each correction, so a pass that has just repaired a deep overlap
// still reports false. Without contact points the result is true.
bool solve_contact_positions(ContactConstraints& cc, int toi_a, int toi_b) {
    const bool toi_mode = toi_a >= 0 && toi_b >= 0;
    const double baumgarte = toi_mode ? toi_baumgarte : discrete_baumgarte;
    double smallest = 0.0;
    for (const SolverContact& sc : cc.contacts) {
        SolverBody& a = cc.bodies[std::size_t(sc.body_a)];
        SolverBody& b = cc.bodies[std::size_t(sc.body_b)];
        // With both indexes given, bodies other than these two get zero inverse mass and act as
        // fixed obstacles.
        auto moves = [&](int index) { return !toi_mode || index == toi_a || index == toi_b; };
        const double ma = moves(sc.body_a) ? a.inv_mass : 0.0;
        const double ia = moves(sc.body_a) ? a.inv_inertia : 0.0;
        const double mb = moves(sc.body_b) ? b.inv_mass : 0.0;
        const double ib = moves(sc.body_b) ? b.inv_inertia : 0.0;
        for (int i = 0; i < sc.manifold.point_count; ++i) {
            // Transforms are rebuilt for each point because the previous point has already moved
            // the bodies.
            const PositionPoint pp = contact_position_point(sc.manifold, i, sc.radius_a, sc.radius_b,
                                                            solver_body_transform(a), solver_body_transform(b));
            const Vec2 ra = pp.point - a.c;
            const Vec2 rb = pp.point - b.c;
            smallest = std::min(smallest, pp.separation);
            // A separation of -0.015 gives about 0.2 * -0.01 = -0.002. At -0.004 the overlap is
            // inside the slop and the clamp gives 0, which leaves resting contacts slightly
            // overlapped and so still touching. Very deep overlaps are held to about 0.2 per
            // point. The result is rounded to single precision before use.
            const double c = double(float(std::clamp(baumgarte * (pp.separation + linear_slop), -max_correction, 0.0)));
            const double rn_a = cross(ra, pp.normal);
            const double rn_b = cross(rb, pp.normal);
            const double k = ma + mb + ia * rn_a * rn_a + ib * rn_b * rn_b;
            const double impulse = k > 0.0 ? -c / k : 0.0;
            const Vec2 p = impulse * pp.normal;
            a.c -= ma * p;
            a.a -= ia * cross(ra, p);
            b.c += mb * p;
            b.a += ib * cross(rb, p);
        }
    }
    return smallest >= (toi_mode ? toi_min_separation : discrete_min_separation);
}

}  // namespace kerva::cpu

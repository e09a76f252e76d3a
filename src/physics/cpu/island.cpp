// The discrete island solver and the time-of-impact island solver.
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "physics/cpu/contact_solver.h"
#include "physics/cpu/contacts.h"
#include "physics/cpu/island.h"
#include "physics/cpu/joint_solver.h"
#include "physics/cpu/world.h"

namespace kerva::cpu {
namespace {

constexpr double max_speed = 250.0;
constexpr double max_speed_sq = 62500.0;
constexpr double max_translation = 2.0;
constexpr double max_translation_sq = 4.0;
constexpr double max_rotation = 1.570796326795;
constexpr double max_rotation_sq = 2.4674011002726646;

BodyKinematics kinematics_of(const SolverBody& b) { return {b.c, b.v, b.a, b.w}; }

void load_kinematics(SolverBody& b, const BodyKinematics& k) {
    b.c = k.c;
    b.v = k.v;
    b.a = k.a;
    b.w = k.w;
}

// Island-local index of a body, -1 when it is not in the island. The island
// builders record each body's position as its island index; a body whose
// record does not point back at it is not a member.
int local_index(const WorldToi& world, const ToiIsland& island, int body) {
    if (body < 0 || std::size_t(body) >= world.bodies.size()) return -1;
    const int i = world.bodies[std::size_t(body)].island_index;
    if (i >= 0 && std::size_t(i) < island.bodies.size() && island.bodies[std::size_t(i)] == body) return i;
    // A body whose recorded index does not point back is still looked for by a linear scan, so -1
    // means that the island's body list does not contain it.
    for (std::size_t k = 0; k < island.bodies.size(); ++k) {
        if (island.bodies[k] == body) return int(k);
    }
    return -1;
}

// Restates a world contact in island terms, with body positions in the island's list and radii
// from the two pieces. Accumulated impulses are not copied: the discrete solver adds them itself
// and the time-of-impact solver does without them.
SolverContact solver_contact_of(const WorldToi& world, const ToiIsland& island, const WorldContact& ct) {
    const WorldFixture& fa = world.fixtures[std::size_t(ct.fixture_a)];
    const WorldFixture& fb = world.fixtures[std::size_t(ct.fixture_b)];
    SolverContact sc;
    sc.body_a = local_index(world, island, fa.body);
    sc.body_b = local_index(world, island, fb.body);
    if (sc.body_a < 0 || sc.body_b < 0) throw std::invalid_argument("contact outside island");
    sc.manifold = ct.manifold;
    sc.radius_a = fa.pieces[std::size_t(ct.piece_a)].radius;
    sc.radius_b = fb.pieces[std::size_t(ct.piece_b)].radius;
    sc.friction = ct.friction;
    sc.restitution = ct.restitution;
    sc.tangent_speed = ct.tangent_speed;
    return sc;
}

SolverBody solver_body_of(const WorldBody& b) {
    SolverBody s;
    s.c = b.sweep.c;
    s.a = b.sweep.a;
    s.v = b.linear_velocity;
    s.w = b.angular_velocity;
    s.local_centre = b.sweep.local_centre;
    s.inv_mass = b.inv_mass;
    s.inv_inertia = b.inv_inertia;
    return s;
}

}  // namespace

// Adds forces first and then divides by 1 + h * damping, which for non-negative damping cannot
// reverse the velocity however long the step is. Speed 10 with h = 0.1, damping 1 and no force or
// gravity drops to about 9.09. Bodies that are not dynamic keep their velocity.
void integrate_velocity(SolverBody& body, const BodyForces& f, double h) {
    if (f.type != BodyType::dynamic) return;
    body.v = (1.0 / (1.0 + h * f.linear_damping)) * (body.v + h * (f.inv_mass * f.force + f.gravity_scale * f.gravity));
    body.w = (body.w + h * f.inv_inertia * f.torque) / (1.0 + h * f.angular_damping);
    const double speed_sq = length_sq(body.v);
    if (speed_sq > max_speed_sq) body.v = (max_speed / std::sqrt(speed_sq)) * body.v;
}

// The caps lower the velocity itself and not just the step, so the stored velocity matches the
// motion made. With h = 0.02 a speed of 200 would move the body 4 units; it is cut to 100 and the
// body moves 2.
void integrate_position(BodyKinematics& row, double h) {
    const Vec2 translation = h * row.v;
    if (length_sq(translation) > max_translation_sq) row.v = (max_translation / length(translation)) * row.v;
    const double rotation = h * row.w;
    if (rotation * rotation > max_rotation_sq) row.w *= max_rotation / std::abs(rotation);
    row.c += h * row.v;
    row.a += h * row.w;
}

// Works on local copies and first writes to the world in the joint write-back, so the input checks
// throw before the world has changed. The forces must be in the order of island.bodies. The result
// tells whether position correction converged, and the bodies are written back either way.
bool solve_discrete_island(WorldToi& world, const ToiIsland& island, std::span<const BodyForces> forces,
                           std::uint8_t warm_starting, double step_ratio, std::uint8_t block_solving,
                           const ContactListeners& listeners, std::uint8_t synchronize) {
    if (forces.size() != island.bodies.size()) throw std::invalid_argument("discrete island force count");
    const double h = island.dt;

    std::vector<SolverBody> bodies;
    bodies.reserve(island.bodies.size());
    for (std::size_t i = 0; i < island.bodies.size(); ++i) {
        const WorldBody& wb = world.bodies[std::size_t(island.bodies[i])];
        SolverBody sb = solver_body_of(wb);
        BodyForces row = forces[i];
        // Mass, inertia and type come from the world body, so the caller's values for these fields
        // have no effect.
        row.inv_mass = wb.inv_mass;
        row.inv_inertia = wb.inv_inertia;
        row.type = wb.type;
        integrate_velocity(sb, row, h);
        bodies.push_back(sb);
    }

    std::vector<SolverContact> contacts;
    contacts.reserve(island.contacts.size());
    for (const int c : island.contacts) {
        const WorldContact& ct = world.contacts.at(std::size_t(c));
        if (!ct.alive || !ct.enabled || !ct.touching || world.fixtures[std::size_t(ct.fixture_a)].sensor ||
            world.fixtures[std::size_t(ct.fixture_b)].sensor)
            throw std::invalid_argument("ineligible discrete island contact");
        SolverContact sc = solver_contact_of(world, island, ct);
        sc.impulses[0] = ct.impulses[0];
        sc.impulses[1] = ct.impulses[1];
        contacts.push_back(sc);
    }
    // The constraints are built on bodies and the solved state is read back from it, so the vector
    // must be complete here and must not be resized afterwards.
    ContactConstraints cc = build_contact_constraints(bodies, contacts, block_solving);
    init_contact_velocities(cc, warm_starting != 0, step_ratio);
    if (warm_starting) warm_start_contacts(cc);

    std::vector<JointDef> defs;
    defs.reserve(island.joints.size());
    for (const int j : island.joints) {
        // This is a copy because map replaces the body numbers with island positions, while the
        // world's definition must keep its own. A gear joint refers to two further bodies, which
        // must be in the island as well.
        JointDef d = world.joints.at(std::size_t(j)).def;
        auto map = [&](std::int32_t& body) {
            const int l = local_index(world, island, body);
            if (l < 0) throw std::invalid_argument("joint outside island");
            body = l;
        };
        map(d.body_a);
        map(d.body_b);
        if (d.kind == JointKind::gear) {
            map(d.body_c);
            map(d.body_d);
        }
        defs.push_back(d);
    }
    JointConstraints jc = build_joint_constraints(bodies, defs);
    init_joint_velocities(jc, h, warm_starting != 0, step_ratio);

    // Contacts follow joints, so they make the last velocity correction of a pass.
    for (int i = 0; i < island.velocity_iterations; ++i) {
        solve_joint_velocities(jc);
        solve_contact_velocities(cc);
    }
    store_contact_impulses(cc);

    for (SolverBody& b : bodies) {
        BodyKinematics k = kinematics_of(b);
        integrate_position(k, h);
        load_kinematics(b, k);
    }

    bool solved = false;
    for (int i = 0; i < island.position_iterations; ++i) {
        // Both results are stored before they are tested, so a contact pass that has not converged
        // does not skip the joints. The loop ends early once both are satisfied in the same pass.
        const bool contacts_ok = solve_contact_positions(cc, -1, -1);
        const bool joints_ok = solve_joint_positions(jc);
        if (contacts_ok && joints_ok) {
            solved = true;
            break;
        }
    }

    for (std::size_t i = 0; i < island.joints.size(); ++i) {
        WorldJoint& wj = world.joints[std::size_t(island.joints[i])];
        JointDef solved_def = jc.defs[i];
        // The solved definition still carries island positions, so the world's body numbers are
        // restored before it is stored.
        solved_def.body_a = wj.def.body_a;
        solved_def.body_b = wj.def.body_b;
        solved_def.body_c = wj.def.body_c;
        solved_def.body_d = wj.def.body_d;
        wj.def = solved_def;
        const Vec2 reaction = joint_reaction_force(jc, int(i), 1.0);
        wj.reaction_x = reaction.x;
        wj.reaction_y = reaction.y;
        wj.reaction_angular = joint_reaction_torque(jc, int(i), 1.0);
    }

    for (std::size_t i = 0; i < island.bodies.size(); ++i) {
        const int index = island.bodies[i];
        WorldBody& wb = world.bodies[std::size_t(index)];
        // Kept because sync_transform replaces the transform and the fixture update needs both the
        // old and the new pose.
        const Xform old = wb.transform;
        // The previous end pose becomes the start of the sweep, so the sweep spans the motion of
        // this step.
        wb.sweep.c0 = wb.sweep.c;
        wb.sweep.a0 = wb.sweep.a;
        wb.sweep.c = bodies[i].c;
        wb.sweep.a = bodies[i].a;
        wb.linear_velocity = bodies[i].v;
        wb.angular_velocity = bodies[i].w;
        wb.sync_transform();
        if (synchronize && wb.type != BodyType::static_body) {
            for (const int f : wb.fixture_list) world.synchronize_fixture(f, old, wb.transform);
        }
    }

    for (std::size_t k = 0; k < island.contacts.size(); ++k) {
        const int c = island.contacts[k];
        WorldContact& ct = world.contacts[std::size_t(c)];
        // The impulses are stored before the listener runs, so a listener that reads the contact
        // from the world sees the final values.
        ct.impulses[0] = contacts[k].impulses[0];
        ct.impulses[1] = contacts[k].impulses[1];
        if (listeners.post_solve)
            listeners.post_solve(world, c,
                                 std::span<const ContactImpulse>(contacts[k].impulses,
                                                                 std::size_t(cc.rows[k].point_count)));
    }
    return solved;
}

// The lambdas capture the listeners by value, so the hooks remain usable after the argument is
// gone.
WorldToiHooks contact_world_hooks(bool block_solving, const ContactListeners& listeners) {
    WorldToiHooks hooks;
    hooks.contact_hook = [listeners](WorldToi& w, int c) { update_contact(w, c, listeners); };
    hooks.island_hook = [listeners, block_solving](WorldToi& w, const ToiIsland& island) {
        solve_contact_toi_island(w, island, block_solving, listeners);
    };
    hooks.pairs_hook = [listeners](WorldToi& w) { find_new_contacts(w, listeners); };
    return hooks;
}

// Supplies the constraint steps as callbacks, while WorldToi::solve_toi_island decides their order
// and writes the bodies back. The callbacks refer to locals of this function, so the kernel must
// not be kept after it returns. The bodies start with mass data alone, and kernel.load brings in
// their motion state.
void solve_contact_toi_island(WorldToi& world, const ToiIsland& island, bool block_solving,
                              const ContactListeners& listeners) {
    std::vector<SolverBody> bodies(island.bodies.size());
    for (std::size_t i = 0; i < island.bodies.size(); ++i) {
        const WorldBody& wb = world.bodies[std::size_t(island.bodies[i])];
        bodies[i].local_centre = wb.sweep.local_centre;
        bodies[i].inv_mass = wb.inv_mass;
        bodies[i].inv_inertia = wb.inv_inertia;
    }
    std::vector<SolverContact> contacts;
    contacts.reserve(island.contacts.size());
    for (const int c : island.contacts)
        contacts.push_back(solver_contact_of(world, island, world.contacts.at(std::size_t(c))));
    ContactConstraints cc = build_contact_constraints(bodies, contacts, block_solving ? 1 : 0);

    // The rows are the caller's working state. A callback copies them in before it solves and
    // copies them out again when its result has to reach the caller.
    auto copy_in = [&bodies](std::span<BodyKinematics> rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) load_kinematics(bodies[i], rows[i]);
    };
    auto copy_out = [&bodies](std::span<BodyKinematics> rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = kinematics_of(bodies[i]);
    };
    ToiKernel kernel;
    kernel.load = copy_in;
    kernel.solve_positions = [&](std::span<BodyKinematics> rows, int toi_a, int toi_b) {
        copy_in(rows);
        const bool ok = solve_contact_positions(cc, toi_a, toi_b);
        copy_out(rows);
        return ok;
    };
    // Warm starting is off, so the constraints are prepared from the corrected poses without
    // carried impulses.
    kernel.init_velocities = [&](std::span<BodyKinematics> rows) {
        copy_in(rows);
        init_contact_velocities(cc, false, 1.0);
    };
    kernel.solve_velocities = [&](std::span<BodyKinematics> rows) {
        copy_in(rows);
        solve_contact_velocities(cc);
        copy_out(rows);
    };
    // These impulses go to the listener but are not written to the world's contacts, which keep
    // the values they had for the next warm start.
    kernel.report = [&] {
        if (!listeners.post_solve) return;
        for (std::size_t k = 0; k < island.contacts.size(); ++k) {
            const ContactRow& row = cc.rows[k];
            ContactImpulse impulses[2];
            for (int i = 0; i < row.point_count; ++i)
                impulses[i] = {row.points[i].normal_impulse, row.points[i].tangent_impulse};
            listeners.post_solve(world, island.contacts[k],
                                 std::span<const ContactImpulse>(impulses, std::size_t(row.point_count)));
        }
    };
    world.solve_toi_island(island, kernel);
}

// Runs position correction before velocity setup, so the velocity constraints see the corrected
// poses. The first two entries of island.bodies must be the impacting pair, because positions 0
// and 1 are passed to the position solver as such.
void WorldToi::solve_toi_island(const ToiIsland& island, const ToiKernel& kernel) {
    if (island.bodies.size() < 2 || !kernel.load || !kernel.solve_positions || !kernel.init_velocities ||
        !kernel.solve_velocities || !kernel.report)
        throw std::invalid_argument("TOI island requires a complete constraint kernel");
    std::vector<BodyKinematics> rows;
    rows.reserve(island.bodies.size());
    for (const int index : island.bodies) {
        const WorldBody& b = bodies.at(std::size_t(index));
        rows.push_back({b.sweep.c, b.linear_velocity, b.sweep.a, b.angular_velocity});
    }
    kernel.load(rows);
    for (int i = 0; i < island.position_iterations; ++i) {
        if (kernel.solve_positions(rows, 0, 1)) break;
    }
    for (int i = 0; i < 2; ++i) {
        // The corrected poses of the impacting pair become their sweep starts, while the other
        // bodies keep theirs. This has to happen before integrate_position moves the rows on
        // through the rest of the step.
        WorldBody& b = bodies[std::size_t(island.bodies[std::size_t(i)])];
        b.sweep.c0 = rows[std::size_t(i)].c;
        b.sweep.a0 = rows[std::size_t(i)].a;
    }
    kernel.init_velocities(rows);
    for (int i = 0; i < island.velocity_iterations; ++i) kernel.solve_velocities(rows);
    for (std::size_t i = 0; i < island.bodies.size(); ++i) {
        integrate_position(rows[i], island.dt);
        WorldBody& b = bodies[std::size_t(island.bodies[i])];
        b.sweep.c = rows[i].c;
        b.sweep.a = rows[i].a;
        b.linear_velocity = rows[i].v;
        b.angular_velocity = rows[i].w;
        b.sync_transform();
    }
    // Reporting comes last, so a listener sees the bodies with their new poses and velocities.
    kernel.report();
}

}  // namespace kerva::cpu

// The world step: contacts, islands, sleep, broad-phase moves and the
// time-of-impact phase.
#include <cmath>
#include <limits>
#include <stdexcept>

#include "physics/cpu/contacts.h"
#include "physics/cpu/distance.h"
#include "physics/cpu/island.h"
#include "physics/cpu/world.h"

namespace kerva::cpu {
namespace {

constexpr int discrete_velocity_iterations = 6;
constexpr int discrete_position_iterations = 2;
constexpr int toi_position_iterations = 20;
// Both sleep tolerances are squares, so speeds are compared without a root. The plain values are
// about 0.0349 for rotation and 0.01 for linear motion.
constexpr double angular_sleep_tolerance_sq = 0.001218469738155988;
constexpr double linear_sleep_tolerance_sq = 9.999999747378752e-05;
constexpr double time_to_sleep = 0.5;
// solve_toi skips a contact once its count exceeds 8, which is the same bound as the test for 9 in
// toi_candidate. Change them together.
constexpr int max_toi_count = 8;
constexpr int max_toi_events = 512;
constexpr int max_failed_toi = 512;
// An impact later than this fraction of the step counts as no impact, which spares a sub-step of
// almost zero length.
constexpr double end_of_step_alpha = 0.9999988079071045;
constexpr std::size_t toi_island_bodies = 64;
constexpr std::size_t toi_island_contacts = 32;

// Releases the lock on each way out of step(), exceptions included. While it is held, create_joint
// returns -1 and destroy_joint returns false, so callbacks can't change the joint lists being
// walked.
struct LockGuard {
    std::uint8_t& locked;
    explicit LockGuard(std::uint8_t& l) : locked(l) { locked = 1; }
    ~LockGuard() { locked = 0; }
};

// The given body must be on one side of the contact; for any other body the result is simply the
// body of fixture_a.
int other_body(const WorldToi& w, const WorldContact& ct, int body) {
    const int a = w.fixtures[std::size_t(ct.fixture_a)].body;
    return a == body ? w.fixtures[std::size_t(ct.fixture_b)].body : a;
}

bool contact_has_sensor(const WorldToi& w, const WorldContact& ct) {
    return w.fixtures[std::size_t(ct.fixture_a)].sensor || w.fixtures[std::size_t(ct.fixture_b)].sensor;
}

// Returns the order in which bodies seed islands. Without an explicit order it goes from the
// highest live index down, so three live bodies give 2, 1, 0. An explicit order must name each
// live body and repeat none, or a body would be left out of the step.
std::vector<std::int32_t> validated_body_order(const WorldToi& w) {
    std::vector<std::int32_t> order = w.body_order;
    if (order.empty()) {
        for (int i = int(w.bodies.size()) - 1; i >= 0; --i) {
            if (w.bodies[std::size_t(i)].alive) order.push_back(i);
        }
    }
    std::vector<std::uint8_t> seen(w.bodies.size(), 0);
    for (const int b : order) {
        if (b < 0 || std::size_t(b) >= w.bodies.size() || seen[std::size_t(b)])
            throw std::invalid_argument("invalid body order");
        seen[std::size_t(b)] = 1;
    }
    for (std::size_t i = 0; i < w.bodies.size(); ++i) {
        if (w.bodies[i].alive && !seen[i]) throw std::invalid_argument("incomplete body order");
    }
    return order;
}

// The body state that a time-of-impact event may have to restore.
struct SavedBody {
    BodySweep sweep;
    Xform transform;
};

SavedBody save(const WorldBody& b) { return {b.sweep, b.transform}; }
// The sweep and the transform go back together, since one without the other would put the body in
// two places.
void restore(WorldBody& b, const SavedBody& s) {
    b.sweep = s.sweep;
    b.transform = s.transform;
}

}  // namespace

// Decides whether a contact is worth a time-of-impact computation. One body must be awake and not
// static, and one must be a bullet or not dynamic. A plain dynamic body against a static wall
// qualifies; two plain dynamic bodies don't, and are left to the discrete solver.
bool toi_candidate(bool enabled, int toi_count, bool sensor_a, bool sensor_b, const WorldBody& a, const WorldBody& b) {
    if (!enabled || toi_count >= 9 || sensor_a || sensor_b) return false;
    const bool active_a = a.awake && a.type != BodyType::static_body;
    const bool active_b = b.awake && b.type != BodyType::static_body;
    if (!active_a && !active_b) return false;
    return a.bullet || a.type != BodyType::dynamic || b.bullet || b.type != BodyType::dynamic;
}

// Runs one step in a fixed order: update contacts, solve and move islands, look for new pairs,
// then handle impacts within the step. With dt of 0 it refreshes contacts and may clear forces,
// but moves nothing. A call from inside a listener throws because the world is locked.
StepStats WorldToi::step(double dt, const ContactListeners& listeners) {
    if (locked) throw std::invalid_argument("world already locked");
    if (std::isinf(dt) || std::isnan(dt) || dt < 0.0) throw std::invalid_argument("unsupported world timestep");
    LockGuard guard(locked);
    StepStats stats;

    // Fixtures added since the last step get their contacts before the refresh, so they can
    // already take part in this step's islands.
    if (new_fixture) {
        find_new_contacts(*this, listeners);
        new_fixture = 0;
    }
    refresh_contacts(*this, listeners);

    if (dt > 0.0) {
        // The island flags mark what has been visited, and leftovers from an earlier step would
        // keep bodies out of the islands.
        for (WorldBody& b : bodies) b.island_flag = 0;
        for (WorldContact& c : contacts) c.island_flag = 0;
        for (WorldJoint& j : joints) j.island_flag = 0;
        const std::vector<std::int32_t> order = validated_body_order(*this);

        ToiIsland island;
        std::vector<BodyForces> forces;
        std::vector<std::int32_t> stack;
        for (const int seed : order) {
            WorldBody& sb = bodies[std::size_t(seed)];
            // A static body can't start an island; it joins through the contacts and joints of
            // others. A body already flagged belongs to an island solved earlier in this loop.
            if (sb.island_flag || !sb.awake || !sb.active || sb.type == BodyType::static_body) continue;
            island.bodies.clear();
            island.contacts.clear();
            island.joints.clear();
            island.dt = dt;
            island.velocity_iterations = discrete_velocity_iterations;
            island.position_iterations = discrete_position_iterations;
            stack.assign(1, seed);
            sb.island_flag = 1;
            // Depth-first walk over contacts and joints. A body is flagged when it is pushed, not
            // when it is popped, so two neighbours can't push it twice.
            while (!stack.empty()) {
                const int bi = stack.back();
                stack.pop_back();
                WorldBody& b = bodies[std::size_t(bi)];
                // Position of the body within island.bodies. A static body can be in several
                // islands, so its index holds just for the island being built or solved.
                b.island_index = int(island.bodies.size());
                island.bodies.push_back(bi);
                // Rouses sleeping bodies that an awake one touches. Bodies already awake keep
                // their sleep time, without which a resting island could never reach the sleep
                // threshold.
                b.wake();
                // The walk stops at static bodies. Otherwise a common floor would tie everything
                // standing on it into a single island.
                if (b.type == BodyType::static_body) continue;
                for (const int ci : b.contact_list) {
                    WorldContact& ct = contacts[std::size_t(ci)];
                    if (!ct.alive || ct.island_flag || !ct.enabled || !ct.touching || contact_has_sensor(*this, ct))
                        continue;
                    if (ct.manifold.point_count <= 0) throw std::runtime_error("touching contact has no manifold");
                    // The contact is in the lists of both bodies; the flag keeps it from being
                    // added again from the other side.
                    ct.island_flag = 1;
                    island.contacts.push_back(ci);
                    const int other = other_body(*this, ct, bi);
                    if (!bodies[std::size_t(other)].island_flag) {
                        bodies[std::size_t(other)].island_flag = 1;
                        stack.push_back(other);
                    }
                }
                for (const int ji : b.joint_list) {
                    WorldJoint& jt = joints[std::size_t(ji)];
                    if (!jt.alive || jt.island_flag) continue;
                    const int other = jt.def.body_a == bi ? jt.def.body_b : jt.def.body_a;
                    // A joint to an inactive body is left out of the solve, and the body isn't
                    // pulled into the island.
                    if (!bodies[std::size_t(other)].active) continue;
                    jt.island_flag = 1;
                    island.joints.push_back(ji);
                    if (!bodies[std::size_t(other)].island_flag) {
                        bodies[std::size_t(other)].island_flag = 1;
                        stack.push_back(other);
                    }
                }
            }

            // One row for each island body in the same order as island.bodies, so the two lists
            // can be read by the same index.
            forces.clear();
            for (const int bi : island.bodies) {
                const WorldBody& b = bodies[std::size_t(bi)];
                BodyForces f;
                f.gravity = gravity;
                f.force = b.force;
                f.torque = b.torque;
                f.gravity_scale = b.gravity_scale;
                f.linear_damping = b.linear_damping;
                f.angular_damping = b.angular_damping;
                forces.push_back(f);
            }
            // dt * inv_dt0 is the length of this step relative to the last one with positive dt.
            // Going from 1/60 to 1/30 gives 2.
            const bool solved =
                solve_discrete_island(*this, island, forces, warm_starting, dt * inv_dt0, block_solving, listeners, 0);
            ++stats.islands;

            if (allow_sleeping) {
                // The least rested body decides for the whole island: one body that moves too
                // fast, or may not sleep, sets the minimum to 0.
                double min_sleep = std::numeric_limits<double>::max();
                for (const int bi : island.bodies) {
                    WorldBody& b = bodies[std::size_t(bi)];
                    if (b.type == BodyType::static_body) continue;
                    if (!b.allow_sleep || b.angular_velocity * b.angular_velocity > angular_sleep_tolerance_sq ||
                        length_sq(b.linear_velocity) > linear_sleep_tolerance_sq) {
                        b.sleep_time = 0.0;
                        min_sleep = 0.0;
                    } else {
                        b.sleep_time += dt;
                        min_sleep = std::min(min_sleep, b.sleep_time);
                    }
                }
                // Bodies of an island fall asleep together, since a sleeping body under a moving
                // one would be wrong. At 1/60 per step this takes about 30 quiet steps, and the
                // solver must also report success.
                if (min_sleep >= time_to_sleep && solved) {
                    for (const int bi : island.bodies) {
                        set_awake(bi, false);
                        if (bodies[std::size_t(bi)].type != BodyType::static_body) ++stats.put_to_sleep;
                    }
                }
            }
            // Frees static bodies for the next island, which may rest on the same one. Other
            // bodies stay flagged, so they are solved once per step and recognised in the loop
            // below.
            for (const int bi : island.bodies) {
                if (bodies[std::size_t(bi)].type == BodyType::static_body) bodies[std::size_t(bi)].island_flag = 0;
            }
        }

        // Proxies are updated after all islands are solved, from the start and the end pose of
        // each body that moved. Static bodies had their flag cleared and are skipped.
        for (const int bi : order) {
            WorldBody& b = bodies[std::size_t(bi)];
            if (!b.island_flag || b.type == BodyType::static_body || b.fixture_list.empty()) continue;
            const Xform start = sweep_transform(b.sweep, SweepEnd::start);
            for (const int f : b.fixture_list) synchronize_fixture(f, start, b.transform);
        }
        // Pairs that came together through the movement get contacts now, in time for the impact
        // phase below.
        find_new_contacts(*this, listeners);
    }

    if (continuous && dt > 0.0)
        stats.toi = solve_toi(dt, discrete_velocity_iterations, contact_world_hooks(block_solving != 0, listeners));
    // Set after the solve, because the islands need the previous value. A step with dt of 0 keeps
    // the old one and avoids a division by zero.
    if (dt > 0.0) inv_dt0 = 1.0 / dt;
    // If clear_forces is off, the applied forces and torques act again in the next step.
    if (clear_forces) {
        for (WorldBody& b : bodies) {
            b.force = {};
            b.torque = 0.0;
        }
    }
    return stats;
}

// Repeatedly finds the earliest impact left in the step, moves its two bodies to that moment, and
// solves a small island over the remaining time. All three hooks are required. Times are fractions
// of the step, from 0 to 1.
ToiStats WorldToi::solve_toi(double dt, int velocity_iterations, const WorldToiHooks& hooks) {
    if (!(dt > 0.0) || std::isinf(dt) || !hooks.contact_hook || !hooks.island_hook || !hooks.pairs_hook)
        throw std::invalid_argument("TOI requires positive finite dt and all world hooks");
    ToiStats stats;
    // 2 stands until the search runs out of impacts, which sets 0. A caller that gets 2 knows that
    // a limit ended the loop.
    stats.status = 2;
    // Each sweep again covers the whole step. Cached impact times from an earlier step would
    // belong to other motions, so the contacts are reset as well.
    for (WorldBody& b : bodies) {
        b.island_flag = 0;
        b.sweep.alpha0 = 0.0;
    }
    for (WorldContact& c : contacts) {
        c.island_flag = 0;
        c.toi_flag = 0;
        c.toi_count = 0;
        c.toi_alpha = 1.0;
    }

    int failed = 0;
    int events = 0;
    while (true) {
        int min_contact = -1;
        double min_alpha = 1.0;
        bool failed_limit = false;
        for (const int ci : contact_list) {
            WorldContact& ct = contacts[std::size_t(ci)];
            if (!ct.alive || !ct.enabled || ct.toi_count > max_toi_count) continue;
            double alpha;
            // The cached time holds while neither body has moved; the end of a sub-step clears the
            // flag for the contacts it affects.
            if (ct.toi_flag) {
                alpha = ct.toi_alpha;
            } else {
                const WorldFixture& fa = fixtures[std::size_t(ct.fixture_a)];
                const WorldFixture& fb = fixtures[std::size_t(ct.fixture_b)];
                WorldBody& ba = bodies[std::size_t(fa.body)];
                WorldBody& bb = bodies[std::size_t(fb.body)];
                if (!toi_candidate(ct.enabled != 0, ct.toi_count, fa.sensor != 0, fb.sensor != 0, ba, bb)) continue;
                // The bodies may have reached different times through earlier events. With starts
                // of 0.5 and 0, both are brought to 0.5, because the computation needs a common
                // interval.
                const double alpha0 = std::max(ba.sweep.alpha0, bb.sweep.alpha0);
                ba.sweep.advance(alpha0);
                bb.sweep.advance(alpha0);
                // The computation gets copies, so it can't change the sweeps of the bodies.
                BodySweep sweep_a = ba.sweep;
                BodySweep sweep_b = bb.sweep;
                const ToiResult r = compute_toi(make_distance_proxy(fa.pieces[std::size_t(ct.piece_a)]), sweep_a,
                                                make_distance_proxy(fb.pieces[std::size_t(ct.piece_b)]), sweep_b, 1.0);
                ++stats.computations;
                // r.t is a fraction of the remaining interval: with alpha0 of 0.5 and t of 0.5 the
                // impact is at 0.75 of the step.
                alpha = alpha0 + (1.0 - alpha0) * r.t;
                // Failures are counted over the whole call, and the 513th ends the scan. An impact
                // already found in this scan is still handled before the loop returns.
                if (r.state == ToiState::failed && ++failed > max_failed_toi) {
                    failed_limit = true;
                    break;
                }
                // Anything but a real touch is stored as 1.0. That can't win the strict comparison
                // with min_alpha below, so the contact isn't chosen but its result is still
                // cached.
                ct.toi_alpha = r.state == ToiState::touching && alpha <= 1.0 ? alpha : 1.0;
                alpha = ct.toi_alpha;
                ct.toi_flag = 1;
            }
            if (alpha < min_alpha) {
                min_alpha = alpha;
                min_contact = ci;
            }
        }

        // No impact is left before the end of the step, which is the normal way out.
        if (min_contact < 0 || min_alpha > end_of_step_alpha) {
            stats.status = 0;
            return stats;
        }

        WorldContact& ct = contacts[std::size_t(min_contact)];
        const int ia = fixtures[std::size_t(ct.fixture_a)].body;
        const int ib = fixtures[std::size_t(ct.fixture_b)].body;
        // Kept because the hook may find that the bodies don't really touch at the computed time.
        const SavedBody saved_a = save(bodies[std::size_t(ia)]);
        const SavedBody saved_b = save(bodies[std::size_t(ib)]);
        bodies[std::size_t(ia)].advance(min_alpha);
        bodies[std::size_t(ib)].advance(min_alpha);
        ct.enabled = 1;
        hooks.contact_hook(*this, min_contact);
        // Fetched again, because the hook has access to the world and the contact vector may have
        // been reallocated.
        WorldContact& event = contacts[std::size_t(min_contact)];
        event.toi_flag = 0;
        ++event.toi_count;

        // The event is void. Both bodies go back to their former state, so cached times of other
        // contacts still fit, and disabling this contact keeps the next scan from choosing it
        // again.
        if (!event.enabled || !event.touching) {
            event.enabled = 0;
            restore(bodies[std::size_t(ia)], saved_a);
            restore(bodies[std::size_t(ib)], saved_b);
            ++stats.discarded;
        } else {
            ToiIsland island;
            island.bodies = {ia, ib};
            island.contacts = {min_contact};
            // The sub-step covers what is left of the step: an impact at 0.75 of 1/60 leaves
            // 1/240.
            island.dt = (1.0 - min_alpha) * dt;
            island.velocity_iterations = velocity_iterations;
            island.position_iterations = toi_position_iterations;
            for (const int bi : {ia, ib}) {
                WorldBody& b = bodies[std::size_t(bi)];
                b.wake();
                b.island_flag = 1;
            }
            // The two impact bodies take the first two places of the island, matching the order of
            // island.bodies above.
            bodies[std::size_t(ia)].island_index = 0;
            bodies[std::size_t(ib)].island_index = 1;
            event.island_flag = 1;

            // Collects direct neighbours of the two bodies and goes no deeper, unlike the full
            // walk in step(). This keeps the sub-step small.
            for (const int bi : {ia, ib}) {
                if (bodies[std::size_t(bi)].type != BodyType::dynamic) continue;
                // Iterates over a copy, because the contact hook may change the body's list during
                // the loop.
                for (const int ci : std::vector<std::int32_t>(bodies[std::size_t(bi)].contact_list)) {
                    // Once a cap is reached, the remaining neighbours stay out of this sub-step.
                    // The second body meets the same test at once.
                    if (island.bodies.size() >= toi_island_bodies || island.contacts.size() >= toi_island_contacts)
                        break;
                    WorldContact& c = contacts[std::size_t(ci)];
                    if (c.island_flag) continue;
                    const int other = other_body(*this, c, bi);
                    WorldBody& ob = bodies[std::size_t(other)];
                    const WorldBody& body = bodies[std::size_t(bi)];
                    // Two plain dynamic bodies are skipped here as in toi_candidate, so a sub-step
                    // doesn't spread through a pile.
                    if (ob.type == BodyType::dynamic && !body.bullet && !ob.bullet) continue;
                    if (contact_has_sensor(*this, c)) continue;
                    const SavedBody saved_other = save(ob);
                    // A neighbour is brought to the time of impact before its contact is updated.
                    // One already in the island is there and must not be moved again.
                    if (!ob.island_flag) ob.advance(min_alpha);
                    c.enabled = 1;
                    hooks.contact_hook(*this, ci);
                    WorldContact& updated = contacts[std::size_t(ci)];
                    // The neighbour isn't touching at this moment, so it returns to its own time
                    // and stays out.
                    if (!updated.enabled || !updated.touching) {
                        restore(bodies[std::size_t(other)], saved_other);
                        continue;
                    }
                    updated.island_flag = 1;
                    island.contacts.push_back(ci);
                    WorldBody& o = bodies[std::size_t(other)];
                    if (o.island_flag) continue;
                    o.island_flag = 1;
                    if (o.type != BodyType::static_body) o.wake();
                    o.island_index = int(island.bodies.size());
                    island.bodies.push_back(other);
                }
            }

            hooks.island_hook(*this, island);
            ++stats.sub_steps;
            for (const int bi : island.bodies) {
                WorldBody& b = bodies[std::size_t(bi)];
                b.island_flag = 0;
                // Static and kinematic bodies need no more than the flag reset.
                if (b.type != BodyType::dynamic) continue;
                const Xform start = sweep_transform(b.sweep, SweepEnd::start);
                for (const int f : b.fixture_list) synchronize_fixture(f, start, b.transform);
                // The sub-step changed this body's motion, so cached impact times of its contacts
                // are stale. Clearing island_flag lets the contacts join a later sub-step.
                for (const int ci : b.contact_list) {
                    contacts[std::size_t(ci)].toi_flag = 0;
                    contacts[std::size_t(ci)].island_flag = 0;
                }
            }
            // Runs after the proxies are updated, so contacts created by the new motion can be
            // found in the next scan.
            hooks.pairs_hook(*this);
        }

        if (failed_limit) return stats;
        // Discarded events count too, which bounds the loop even when no sub-step is run.
        if (++events >= max_toi_events) return stats;
    }
}

}  // namespace kerva::cpu

// One tick of PhysSystem: new bodies, terrain, explosions, freezing by the
// window, nails, forces, the world step with its contact lists, settling,
// the diagnostics and joint breaking.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "physics/cpu/contact_solver.h"
#include "physics/phys_system.h"

namespace kr::phys {

using namespace kerva::cpu;

namespace {

// Advances the rigid bodies by one tick and records their contacts on the way. The work goes slot
// by slot: a slot's `body` is an index into world_.bodies and is negative while it has no world
// body, so it is tested before indexing. Two callbacks run inside the world step, one appending to
// hits as new contacts form, the other to impulses from the solver's results. The world counts in
// units and seconds, so velocities are multiplied by 10 / 60 wherever pixels per tick are needed.
constexpr double kPixelsPerUnit = 10.0;
// The quotient is rounded to float before it is widened, giving about 0.01666666754 rather than
// the double nearest to 1/60. Dividing doubles here would change the simulation's results
// slightly.
constexpr double kTick = double(1.0f / 60.0f);
constexpr int kChunk = kTerrainChunkSize;

// Prints "  <label> <ms> ms" for each labelled phase when profiling is on.
class PhaseTimer {
public:
    explicit PhaseTimer(bool on) : on_(on), mark_(std::chrono::steady_clock::now()) {}
    // Measures from the previous lap, or from construction for the first one, and restarts the
    // mark so that phases do not add up. With profiling off it returns before reading the clock.
    void lap(const char* label) {
        if (!on_) return;
        const auto now = std::chrono::steady_clock::now();
        std::printf("  %s %.2f ms%c", label, std::chrono::duration<double, std::milli>(now - mark_).count(), '\n');
        mark_ = now;
    }

private:
    bool on_;
    std::chrono::steady_clock::time_point mark_;
};

// Takes pixels. Rounding down before the cast matters left of and above zero: -0.5 belongs to
// chunk -1, while a plain cast would give 0.
int chunk_of(double v) { return int(std::floor(v / kChunk)); }

void do_nothing(WorldToi&, int) {}

}  // namespace

void PhysSystem::step(const uint32_t* cells, int x0, int y0, int w, int h, const uint32_t* terrain_age) {
    ++tick;
    PhaseTimer timer(switches.phys_prof);
    const Window win{cells, terrain_age, x0, y0, w, h};

    // Pending bodies come first so that the terrain update already counts them when it looks for
    // bodies near changed chunks. Terrain in turn precedes update_activity, which asks whether the
    // chunks under a body are built.
    create_pending();
    timer.lap("create");
    update_terrain(cells, x0, y0, w, h, terrain_age);
    timer.lap("terrain");

    apply_explosions(win);
    update_activity(win);
    if (switches.release_nails && tick == 100) release_nails_at_tick_100();
    hold_nails(win);
    apply_pre_step_forces(win);
    ContactListeners listeners;
    listeners.pre_solve = [this](WorldToi& world, int contact, const ContactManifold& old) {
        record_hit(world, contact, old);
    };
    listeners.post_solve = [this](WorldToi& world, int contact, std::span<const ContactImpulse> rows) {
        record_impulse(world, contact, rows);
    };
    timer.lap("pre");

    world_.step(kTick, listeners);
    // record_hit ran before the solver, so the velocity it stored is replaced here by the one the
    // body has after the step. The relative speed and the speed at the contact point keep their
    // values from before the solve.
    for (BodyHit& hit : hits) {
        if (hit.slot < 0 || size_t(hit.slot) >= slots.size() || slots[size_t(hit.slot)].body < 0) continue;
        const WorldBody& b = world_.bodies[size_t(slots[size_t(hit.slot)].body)];
        hit.vx = b.linear_velocity.x * kPixelsPerUnit / 60.0;
        hit.vy = b.linear_velocity.y * kPixelsPerUnit / 60.0;
    }
    settle_bodies();
    if (switches.contact_probe && tick % 60 == 0) probe_contacts(win);
    timer.lap("rigid world step");
    if (switches.phys_prof) {
        int dynamic = 0, active = 0, awake = 0;
        for (const WorldBody& b : world_.bodies) {
            if (!b.alive || b.type != BodyType::dynamic) continue;
            ++dynamic;
            active += b.active != 0;
            awake += b.active && b.awake;
        }
        std::printf("  bodies: %d dynamic, %d active, %d awake%c", dynamic, active, awake, '\n');
    }
    world_.break_joints(10.0, {});
}

// Freezes a body unless its bounding box, widened by its motion, lies wholly in the window and the
// chunks under its four corners are built. Otherwise it could move where there are no colliders to
// hold it.
void PhysSystem::update_activity(const Window& win) {
    for (BodySlot& s : slots) {
        if (s.body < 0) continue;
        const WorldBody& b = world_.bodies[size_t(s.body)];
        // Without a shape all four corners collapse onto the body's origin, so the body is tested
        // as a point.
        const PhysShape* shape = slot_shape(s);
        const double lo_x = shape ? shape->min_x - s.pivot_x : 0.0, lo_y = shape ? shape->min_y - s.pivot_y : 0.0;
        const double hi_x = shape ? shape->max_x - s.pivot_x : 0.0, hi_y = shape ? shape->max_y - s.pivot_y : 0.0;
        const Vec2 corners[4] = {{lo_x, lo_y}, {hi_x, lo_y}, {hi_x, hi_y}, {lo_x, hi_y}};
        const Vec2 origin{b.transform.x * kPixelsPerUnit, b.transform.y * kPixelsPerUnit};
        const Vec2 first = rotate(b.transform.c, b.transform.s, corners[0]) + origin;
        double minx = first.x, maxx = first.x, miny = first.y, maxy = first.y;
        bool chunks_built = true;
        for (const Vec2& corner : corners) {
            const Vec2 p = rotate(b.transform.c, b.transform.s, corner) + origin;
            minx = std::min(minx, p.x);
            maxx = std::max(maxx, p.x);
            miny = std::min(miny, p.y);
            maxy = std::max(maxy, p.y);
            chunks_built = chunks_built && is_chunk_built(chunk_of(p.x), chunk_of(p.y));
        }
        // The margin is one tick of travel plus one pixel: at 30 units per second it is 30 * 10 /
        // 60 + 1 = 6 pixels, so a box starting 5 pixels from the left edge is already outside.
        const double mx = std::abs(b.linear_velocity.x) * kPixelsPerUnit / 60.0 + 1.0;
        const double my = std::abs(b.linear_velocity.y) * kPixelsPerUnit / 60.0 + 1.0;
        const bool inside = chunks_built && minx >= win.x0 + mx && miny >= win.y0 + my && maxx <= win.x0 + win.w - mx &&
                            maxy <= win.y0 + win.h - my;
        // Only a change of state touches the world. A thawed body is made active first and then
        // woken, whatever its state was when it froze.
        if (inside && s.frozen) {
            s.frozen = 0;
            world_.set_body_active(s.body, true, do_nothing);
            world_.set_awake(s.body, true);
        } else if (!inside && !s.frozen) {
            // Must be read before set_awake below, because `b` refers to the world's own body and
            // would then show it asleep.
            s.awake_when_frozen = b.awake;
            s.frozen = 1;
            world_.set_awake(s.body, false);
            world_.set_body_active(s.body, false, do_nothing);
        }
    }
}

void PhysSystem::apply_pre_step_forces(const Window& win) {
    for (BodySlot& s : slots) {
        if (s.body < 0) continue;
        WorldBody& b = world_.bodies[size_t(s.body)];
        const bool dynamic = b.type == BodyType::dynamic;
        b.linear_damping = s.linear_damping;
        b.angular_damping = s.angular_damping;
        // A force set between steps at tick 10 is applied in step 11, since 10 + 1 >= 11, and has
        // lapsed by step 12. The sum is taken in 64 bits so that it cannot wrap.
        if (s.ai_set && int64_t(s.ai_tick) + 1 >= int64_t(tick) && dynamic) {
            b.force += Vec2{s.ai_fx, s.ai_fy};
            b.torque += s.ai_torque;
            world_.set_awake(s.body, true);
        }
        if ((s.pending_fx != 0.0 || s.pending_fy != 0.0) && dynamic) {
            b.force += Vec2{s.pending_fx, s.pending_fy};
            world_.set_awake(s.body, true);
        }
        // Cleared for bodies that are not dynamic too, so a force added to a static body is
        // dropped rather than saved until it becomes dynamic.
        s.pending_fx = s.pending_fy = 0.0;
        // Tested after the forces above, so a body they have just woken gets its drag in the same
        // tick.
        if (b.awake && dynamic && s.liquid_drag > 0.0) {
            const int cx = int(b.transform.x * kPixelsPerUnit);
            const int cy = int(b.transform.y * kPixelsPerUnit) + 8;
            if (liquid(win, cx, cy)) {
                const double mass = b.inv_mass > 0.0 ? 1.0 / b.inv_mass : 0.0;
                // Adding gravity to the velocity makes the drag also carry part of the weight.
                // With drag 0.5, mass 2, gravity 10 and a speed of 4 along it, the force is -0.5 *
                // 2 * 14 = -14. Scaling by mass makes the acceleration independent of it.
                b.force += (-s.liquid_drag * mass) * (b.linear_velocity + world_.gravity);
            }
        }
    }
}

void PhysSystem::settle_bodies() {
    for (BodySlot& s : slots) {
        if (s.body < 0 || s.frozen) continue;
        const WorldBody& b = world_.bodies[size_t(s.body)];
        // The age test needs more than 600 ticks, ten seconds: a body born at tick 100 can settle
        // from tick 701. The unsigned difference stays right if the counter wraps. `fresh` gives a
        // sleeping body one chance to settle; frozen bodies skip the loop body and so keep theirs
        // until they thaw.
        if (s.conversion.settle_static && s.live && (s.fresh || b.awake) && b.type != BodyType::static_body &&
            tick - uint32_t(s.conversion.born_tick) > 600u && length(b.linear_velocity) < 1.0) {
            s.is_static = 1;
            make_static(s);
        }
        s.fresh = 0;
    }
}

// Runs before a contact is solved and records it only when its first point was not in the old
// manifold, so a resting contact that keeps its points is not reported every tick.
void PhysSystem::record_hit(WorldToi& world, int contact, const ContactManifold& old_manifold) {
    const WorldContact& ct = world.contacts[size_t(contact)];
    if (ct.manifold.point_count == 0) return;
    const ContactId first = ct.manifold.points[0].id;
    for (int i = 0; i < old_manifold.point_count; ++i)
        if (old_manifold.points[i].id == first) return;
    if (hits.size() >= kMaxHits) return;

    const WorldFixture& fa = world.fixtures[size_t(ct.fixture_a)];
    const WorldFixture& fb = world.fixtures[size_t(ct.fixture_b)];
    const WorldBody& a = world.bodies[size_t(fa.body)];
    const WorldBody& b = world.bodies[size_t(fb.body)];
    const Vec2 p = contact_world_points(ct.manifold, fa.pieces[size_t(ct.piece_a)].radius,
                                        fb.pieces[size_t(ct.piece_b)].radius, a.transform, b.transform)
                       .points[0];
    const int slot_a = slot_of_body(fa.body), slot_b = slot_of_body(fb.body);
    const double relative = length(a.linear_velocity - b.linear_velocity) / 6.0;
    const auto append = [&](int slot, int other, const WorldBody& body) {
        // The limit is checked again because one contact can add two hits: with 8191 stored, the
        // first body's entry fits and the second's is dropped.
        if (slot < 0 || hits.size() >= kMaxHits) return;
        // Adds the spin's share at the contact point, measured from the centre of mass. Its length
        // is stored in pixels per second, unlike the velocities divided by 6, which are in pixels
        // per tick.
        const Vec2 point_v = body.linear_velocity + cross(body.angular_velocity, p - body.sweep.c);
        hits.push_back({slot, other, p.x * kPixelsPerUnit, p.y * kPixelsPerUnit, body.linear_velocity.x / 6.0,
                        body.linear_velocity.y / 6.0, relative, kerva::cpu::body_mass(body),
                        length(point_v) * kPixelsPerUnit});
    };
    append(slot_a, slot_b, a);
    append(slot_b, slot_a, b);
}

void PhysSystem::record_impulse(WorldToi& world, int contact, std::span<const ContactImpulse> rows) {
    double sum = 0.0;
    for (const ContactImpulse& r : rows) sum += r.normal;
    // Written as a negated comparison so that a NaN sum is rejected along with zero and negative
    // ones.
    if (rows.empty() || !(sum > 0.0)) return;
    const WorldContact& ct = world.contacts[size_t(contact)];
    for (const int fixture : {ct.fixture_a, ct.fixture_b}) {
        const int body = world.fixtures[size_t(fixture)].body;
        const int slot = slot_of_body(body);
        // Impulse times inverse mass is a change of velocity, and dividing by 6 turns it into
        // pixels per tick: a sum of 12 on a body of mass 2 gives 12 * 0.5 / 6 = 1.
        if (slot >= 0) impulses.push_back({slot, sum * world.bodies[size_t(body)].inv_mass / 6.0});
    }
}

// Keeps the deepest contact between two slot bodies and the deepest between a slot body and
// anything without a slot.
void PhysSystem::probe_contacts(const Window& win) const {
    double body_depth = 0.0, terrain_depth = 0.0;
    int body_a = -1, body_b = -1, awake_bits = -1, terrain_body = -1, terrain_material = -1;
    bool any_body = false, any_terrain = false;
    for (const int c : world_.contact_list) {
        const WorldContact& ct = world_.contacts[size_t(c)];
        if (!eligible_contact(ct)) continue;
        const int ba = world_.fixtures[size_t(ct.fixture_a)].body, bb = world_.fixtures[size_t(ct.fixture_b)].body;
        const int sa = slot_of_body(ba), sb = slot_of_body(bb);
        if (sa < 0 && sb < 0) continue;
        ContactSample samples[2];
        const int n = contact_samples(ct, samples);
        for (int i = 0; i < n; ++i) {
            const double depth = -samples[i].separation * kPixelsPerUnit;
            if (sa >= 0 && sb >= 0) {
                // The first sample is accepted whatever its sign, so a negative depth, meaning a
                // gap, is printed when nothing overlaps. On a tie the earlier sample stays.
                if (any_body && !(depth > body_depth)) continue;
                any_body = true;
                body_depth = depth;
                body_a = sa;
                body_b = sb;
                // Bit 1 stands for the first body and bit 2 for the second, so 3 means both are
                // awake; -1 remains when no such pair was found.
                awake_bits = (world_.bodies[size_t(ba)].awake ? 1 : 0) | (world_.bodies[size_t(bb)].awake ? 2 : 0);
            } else {
                if (any_terrain && !(depth > terrain_depth)) continue;
                any_terrain = true;
                terrain_depth = depth;
                terrain_body = sa >= 0 ? sa : sb;
                const int px = int(std::floor(samples[i].x * kPixelsPerUnit));
                const int py = int(std::floor(samples[i].y * kPixelsPerUnit));
                terrain_material = win.inside(px, py) ? int(win.word(px, py) & 0xFFFFu) : -1;
            }
        }
    }
    std::printf(
        "contact probe %u: maximum body penetration %.3f px, bodies %d / %d, awake %d; terrain %.3f px, body %d, "
        "material %d\n",
        tick, body_depth, body_a, body_b, awake_bits, terrain_depth, terrain_body, terrain_material);
}

}  // namespace kr::phys

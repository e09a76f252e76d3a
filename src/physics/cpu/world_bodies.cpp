// Creating, destroying and changing bodies; recomputing their mass.
#include <algorithm>
#include <stdexcept>

#include "physics/cpu/contacts.h"
#include "physics/cpu/mass_data.h"
#include "physics/cpu/world.h"

namespace kerva::cpu {

void WorldBody::advance(double alpha) {
    sweep.advance(alpha);
    sweep.c = sweep.c0;
    sweep.a = sweep.a0;
    sync_transform();
}

namespace {

// An enum can hold values outside its enumerators, so the raw number is checked; 0 to 2 pass.
bool valid_body_type(BodyType type) { return std::int32_t(type) >= 0 && std::int32_t(type) <= 2; }

void erase_value(std::vector<std::int32_t>& list, std::int32_t value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

int WorldToi::create_body(const BodyDef& def) {
    if (locked) return -1;
    if (!valid_body_type(def.type)) throw std::invalid_argument("invalid body type");

    WorldBody b;
    b.type = def.type;
    b.awake = def.awake;
    b.bullet = def.bullet;
    b.active = def.active;
    b.allow_sleep = def.allow_sleep;
    b.fixed_rotation = def.fixed_rotation;
    b.sweep.c0 = b.sweep.c = def.position;
    b.sweep.a0 = b.sweep.a = def.angle;
    b.linear_velocity = def.linear_velocity;
    b.angular_velocity = def.angular_velocity;
    b.sync_transform();
    b.inv_mass = def.type == BodyType::dynamic ? 1.0 : 0.0;
    b.gravity_scale = def.gravity_scale;
    b.linear_damping = def.linear_damping;
    b.angular_damping = def.angular_damping;
    b.alive = 1;

    int index;
    if (!body_free.empty()) {
        index = body_free.back();
        body_free.pop_back();
        bodies[std::size_t(index)] = std::move(b);
    } else {
        index = int(bodies.size());
        bodies.push_back(std::move(b));
    }
    // An empty order is rebuilt from the live slots, highest index first, before the new body goes
    // in front. With live slots 0 and 2 and new index 3, the result is 3, 2, 0.
    if (body_order.empty()) {
        for (int i = int(bodies.size()) - 1; i >= 0; --i) {
            if (i != index && bodies[std::size_t(i)].alive) body_order.push_back(i);
        }
    }
    body_order.insert(body_order.begin(), index);
    if (on_body_created) on_body_created(*this, index);
    return index;
}

bool WorldToi::destroy_body(int body, const ContactListeners& listeners) {
    if (locked || !bodies.at(std::size_t(body)).alive) return false;
    // The listener runs first, while joints, contacts and fixtures are still attached and can be
    // inspected.
    if (on_body_destroyed) on_body_destroyed(*this, body);
    // Each loop walks a copy, because tearing down an item may edit the body's own list.
    for (const int j : std::vector<std::int32_t>(bodies[std::size_t(body)].joint_list)) destroy_joint(j);
    for (const int c : std::vector<std::int32_t>(bodies[std::size_t(body)].contact_list))
        destroy_contact_if_alive(*this, c, listeners);
    for (const int f : std::vector<std::int32_t>(bodies[std::size_t(body)].fixture_list)) {
        if (on_fixture_destroyed) on_fixture_destroyed(*this, f);
        destroy_proxies(f);
        WorldFixture& fx = fixtures[std::size_t(f)];
        fx.alive = 0;
        fx.pieces.clear();
        fixture_free.push_back(f);
    }
    // The reference is taken only after the callbacks: a listener gets a mutable world, and
    // growing the table would invalidate an earlier one.
    WorldBody& b = bodies[std::size_t(body)];
    b.fixture_list.clear();
    b.contact_list.clear();
    b.joint_list.clear();
    b.alive = 0;
    b.island_flag = 0;
    b.active = 0;
    b.awake = 0;
    erase_value(body_order, body);
    body_free.push_back(body);
    return true;
}

bool WorldToi::set_body_type(int body, BodyType type, const ContactListeners& listeners) {
    if (locked) return false;
    WorldBody& b = bodies.at(std::size_t(body));
    if (!valid_body_type(type) || !b.alive) throw std::invalid_argument("invalid body type mutation");
    if (b.type == type) return true;
    // The type is stored before the mass reset, which reads it to choose the result.
    b.type = type;
    reset_mass_data(body);
    if (type == BodyType::static_body) {
        b.linear_velocity = {};
        b.angular_velocity = 0.0;
        // The start of the sweep joins its end, so a body turned static has no motion left to
        // interpolate.
        b.sweep.c0 = b.sweep.c;
        b.sweep.a0 = b.sweep.a;
        const Xform start = sweep_transform(b.sweep, SweepEnd::start);
        for (const int f : b.fixture_list) synchronize_fixture(f, start, b.transform);
    }
    set_awake(body, true);
    b.force = {};
    b.torque = 0.0;
    for (const int c : std::vector<std::int32_t>(b.contact_list)) destroy_contact_if_alive(*this, c, listeners);
    for (const int f : b.fixture_list) {
        for (const int p : fixtures[std::size_t(f)].proxies) broad_phase.touch_proxy(p);
    }
    return true;
}

// Teleports the body: x and y place its origin, not its centre of mass, which is derived from the
// new transform. Both sweep ends coincide, so the jump is not treated as motion.
bool WorldToi::set_transform(int body, double x, double y, double angle) {
    if (locked) return false;
    WorldBody& b = bodies.at(std::size_t(body));
    b.transform.x = x;
    b.transform.y = y;
    b.transform.c = std::cos(angle);
    b.transform.s = std::sin(angle);
    b.sweep.c = apply(b.transform, b.sweep.local_centre);
    b.sweep.c0 = b.sweep.c;
    b.sweep.a0 = b.sweep.a = angle;
    for (const int f : b.fixture_list) synchronize_fixture(f, b.transform, b.transform);
    return true;
}

// Putting a body to sleep also discards its velocity and any accumulated force and torque, so none
// of it returns on waking.
void WorldToi::set_awake(int body, bool awake) {
    WorldBody& b = bodies.at(std::size_t(body));
    if (awake) {
        b.wake();
        return;
    }
    b.awake = 0;
    b.sleep_time = 0.0;
    b.linear_velocity = {};
    b.angular_velocity = 0.0;
    b.force = {};
    b.torque = 0.0;
}

void WorldToi::set_body_active(int body, bool active, const EndContactHandler& end_contact) {
    WorldBody& b = bodies.at(std::size_t(body));
    if (bool(b.active) == active) return;
    // Checked before any change, so a throw leaves the body active with its contacts intact.
    if (!active && !b.contact_list.empty() && !end_contact)
        throw std::invalid_argument("deactivation requires end-contact handler");
    b.active = active ? 1 : 0;
    if (active) {
        for (const int f : b.fixture_list) create_proxies(f);
        return;
    }
    for (const int f : b.fixture_list) destroy_proxies(f);
    for (const int c : std::vector<std::int32_t>(b.contact_list)) {
        WorldContact& ct = contacts[std::size_t(c)];
        // Only touching contacts are reported, and before unlinking, so the handler still sees a
        // linked contact.
        if (ct.touching) end_contact(*this, c);
        unlink_contact(*this, c);
        ct.alive = 0;
        contact_free.push_back(c);
    }
    bodies[std::size_t(body)].contact_list.clear();
}

// Rebuilds mass, inertia and centre from live fixtures of nonzero density. If the combination
// fails, it returns false before writing anything, so the body keeps its former values.
bool WorldToi::reset_mass_data(int body) {
    WorldBody& b = bodies.at(std::size_t(body));
    std::vector<MassRow> rows;
    for (const int f : b.fixture_list) {
        const WorldFixture& fx = fixtures[std::size_t(f)];
        if (!fx.alive || fx.density == 0.0) continue;
        for (const FixturePiece& p : fx.pieces) rows.push_back(piece_mass_row(p, fx.density));
    }
    const CombinedMass m = combine_mass_data(rows, b.type, b.fixed_rotation != 0, b.transform, b.sweep.c,
                                             b.linear_velocity, b.angular_velocity);
    if (!m.ok) return false;
    b.inv_mass = m.inv_mass;
    b.inv_inertia = m.inv_inertia;
    b.sweep.local_centre = m.local_centre;
    // Both sweep ends take the new centre; otherwise a shift of the centre of mass would look like
    // movement during the step.
    b.sweep.c = b.sweep.c0 = m.centre;
    b.linear_velocity = m.velocity;
    if (b.type != BodyType::dynamic) b.sweep.a0 = b.sweep.a;
    return true;
}

}  // namespace kerva::cpu

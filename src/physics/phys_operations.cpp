// The operations that change a body by slot id: setters, impulses and wakes,
// joints and motors. A setting made before the world body exists waits in the
// slot for the step that creates it.
#include <cmath>

#include "physics/phys_system.h"

namespace kr::phys {

using namespace kerva::cpu;

namespace {

// Each operation looks its slot up, and does nothing when the id is out of range or the slot is
// not live. Settings go into the slot, where create_slot_body picks up those a new world body
// needs, and most are also written to the world body if it exists. Torque, impulses and gravity
// scale have no place in the slot, so they are dropped while there is no world body. Positions
// come in as pixels and the world works in units of 10 pixels, so the conversion factors must stay
// in step with those in the reading functions.
constexpr double kPixelsPerUnit = 10.0;
// Lengths below this are not divided by, so a near-zero vector is never scaled up into noise.
constexpr double kFloatEpsilon = 1.1920929e-7;
constexpr uint16_t kMaskAll = 0xFFFF;
// Every category bit except 0x0004; must stay equal to the mask create_slot_body gives to sinking
// bodies.
constexpr uint16_t kMaskSinking = 0xFFFB;

// Velocity change of `body` from impulse i at world point p.
void impulse_at_point(WorldBody& body, Vec2 i, Vec2 p) {
    // Impulse and point are in world units. An inverse mass of 0 leaves the linear velocity as it
    // was.
    body.linear_velocity += body.inv_mass * i;
    const Vec2 r = p - body.sweep.c;
    // The cross product of lever and impulse: a lever of (1, 0) and an impulse of (0, 2) give 2,
    // which the inverse inertia turns into spin. An impulse along the lever gives none.
    body.angular_velocity += (r.x * i.y - r.y * i.x) * body.inv_inertia;
}

}  // namespace

// The start values are stored even when the world body exists, but they matter only at its
// creation. An existing body gets the velocity at once.
void PhysSystem::set_velocity(int slot, double vx, double vy, double omega) {
    BodySlot* s = live_slot(slot);
    if (!s) return;
    s->start_vx = vx;
    s->start_vy = vy;
    s->start_omega = omega;
    if (s->body < 0) return;
    WorldBody& b = world_.bodies[size_t(s->body)];
    // Pixels per frame to units per second at 60 frames a second: times 60, divided by 10. A speed
    // of 2 becomes 12.
    b.linear_velocity = {vx * 6.0, vy * 6.0};
    b.angular_velocity = omega * 60.0;
    // Waking comes with the change, so that a sleeping body takes up its new velocity.
    world_.set_awake(s->body, true);
}

// The level tells how much of t counts: from 2 the position, from 3 the angle, from 5 the linear
// velocity, from 6 the spin. The position is the centre of mass in world units, while slot and
// world body are both placed by their origin, so each branch subtracts the rotated offset between
// the two.
void PhysSystem::set_body_transform(int slot, const BodyTransform& t, int level) {
    BodySlot* s = live_slot(slot);
    if (!s) return;
    if (s->body < 0) {
        if (level < 2) return;
        // Must come before the arm is worked out, which is rotated by start_angle.
        if (level > 2) s->start_angle = t.angle;
        // Without a stored shape the offset is unknown, so the start position stays as it is, but
        // the velocities below still apply.
        if (const PhysShape* shape = slot_shape(*s)) {
            const Vec2 arm =
                rotate_by(s->start_angle, {shape->centroid_x - s->pivot_x, shape->centroid_y - s->pivot_y});
            // With t.x = 12, a centroid 5 pixels right of the pivot and angle 0, the origin starts
            // at 120 - 5 = 115 pixels.
            s->start_x = t.x * kPixelsPerUnit - arm.x;
            s->start_y = t.y * kPixelsPerUnit - arm.y;
        }
        if (level > 4) {
            // The slot keeps pixels per frame; create_slot_body multiplies by 6 again.
            s->start_vx = t.vx / 6.0;
            s->start_vy = t.vy / 6.0;
        }
        if (level > 5) s->start_omega = t.omega / 60.0;
        return;
    }
    WorldBody& b = world_.bodies[size_t(s->body)];
    if (level > 1) {
        // Level 2 moves the body but keeps its present angle.
        const double angle = level < 3 ? b.sweep.a : t.angle;
        const Vec2 origin = Vec2{t.x, t.y} - rotate_by(angle, b.sweep.local_centre);
        world_.set_transform(s->body, origin.x, origin.y, angle);
    }
    if (level > 4) b.linear_velocity = {t.vx, t.vy};
    if (level > 5) b.angular_velocity = t.omega;
    // Runs at every level, so even a call that changes nothing wakes an existing body.
    world_.set_awake(s->body, true);
}

// Damping lives in the slot: nothing goes to the world body, here or in create_slot_body, and
// get_damping reads it back from there. Without has_angular the angular value stays.
void PhysSystem::set_damping(int slot, double linear, double angular, bool has_angular) {
    BodySlot* s = live_slot(slot);
    if (!s) return;
    s->linear_damping = linear;
    if (has_angular) s->angular_damping = angular;
}

void PhysSystem::set_density(int slot, double density) {
    BodySlot* s = live_slot(slot);
    if (!s) return;
    s->density = density;
    if (s->body < 0) return;
    for (const int f : world_.bodies[size_t(s->body)].fixture_list) world_.fixtures[size_t(f)].density = density;
    // The mass follows from the fixture densities, so it is worked out once, after all of them
    // have changed.
    world_.reset_mass_data(s->body);
}

// Neither value enters the mass, so no reset_mass_data is needed. Fixtures made later take both
// from the slot.
void PhysSystem::set_friction_restitution(int slot, double friction, double restitution) {
    BodySlot* s = live_slot(slot);
    if (!s) return;
    s->friction = friction;
    s->restitution = restitution;
    if (s->body < 0) return;
    for (const int f : world_.bodies[size_t(s->body)].fixture_list) {
        world_.fixtures[size_t(f)].friction = friction;
        world_.fixtures[size_t(f)].restitution = restitution;
    }
}

void PhysSystem::set_bullet(int slot, bool bullet) {
    BodySlot* s = live_slot(slot);
    if (!s) return;
    s->bullet = bullet;
    if (s->body >= 0) world_.bodies[size_t(s->body)].bullet = bullet;
}

void PhysSystem::set_sink(int slot, bool sink) {
    BodySlot* s = live_slot(slot);
    if (!s) return;
    s->sink = sink;
    if (s->body < 0) return;
    // Loops over a copy of the list, so the loop holds even if set_fixture_filter touches the
    // body's own list.
    for (const int f : std::vector<int32_t>(world_.bodies[size_t(s->body)].fixture_list)) {
        const WorldFixture& fx = world_.fixtures[size_t(f)];
        // Replaces the whole mask, and hands category and group back unchanged.
        world_.set_fixture_filter(f, fx.category_bits, sink ? kMaskSinking : kMaskAll, fx.group);
    }
}

void PhysSystem::set_collision_group(int slot, double value) {
    BodySlot* s = live_slot(slot);
    if (!s) return;
    // Maps a positive value into -30000 to -1, which fits the int16_t cast below: 1 gives -2,
    // 29999 gives -30000 and 30000 gives -1. Values 30000 apart share a group, as 1 and 30001 do.
    // Zero or less means no group.
    s->group = value > 0.0 ? -(int(value) % 30000) - 1 : 0;
    if (s->body < 0) return;
    for (const int f : std::vector<int32_t>(world_.bodies[size_t(s->body)].fixture_list)) {
        const WorldFixture& fx = world_.fixtures[size_t(f)];
        world_.set_fixture_filter(f, fx.category_bits, fx.mask_bits, int16_t(s->group));
    }
}

// The slot takes every flag, but an existing body can only be turned static here: is_static =
// false does not make it dynamic again, which is left to set_static.
void PhysSystem::set_body_flags(int slot, double linear_damping, double angular_damping, bool allow_sleep,
                                bool fixed_rotation, bool bullet, bool is_static) {
    BodySlot* s = live_slot(slot);
    if (!s) return;
    s->linear_damping = linear_damping;
    s->angular_damping = angular_damping;
    s->allow_sleep = allow_sleep;
    s->fixed_rotation = fixed_rotation;
    s->bullet = bullet;
    s->is_static = is_static;
    if (s->body < 0) return;
    WorldBody& b = world_.bodies[size_t(s->body)];
    b.allow_sleep = allow_sleep;
    b.bullet = bullet;
    // Acts on a real change only, since repeating the same flag would otherwise stop a spinning
    // body on each call.
    if (bool(b.fixed_rotation) != fixed_rotation) {
        b.fixed_rotation = fixed_rotation;
        b.angular_velocity = 0.0;
        // The resistance to turning depends on fixed_rotation, so the mass data must follow the
        // flag.
        world_.reset_mass_data(s->body);
    }
    // A nailed body has already been made static by its nail.
    if (is_static && !s->nailed) make_static(*s);
}

// The scale has no field in the slot, so it cannot wait for the world body; false tells the caller
// that it was not kept.
bool PhysSystem::set_gravity_scale(int slot, double scale) {
    BodySlot* s = live_slot(slot);
    if (!s || s->body < 0) return false;
    world_.bodies[size_t(s->body)].gravity_scale = scale;
    return true;
}

void PhysSystem::set_static(int slot, bool is_static) {
    BodySlot* s = live_slot(slot);
    if (!s) return;
    s->is_static = is_static;
    if (s->body < 0) return;
    if (is_static)
        make_static(*s);
    else
        make_dynamic(*s);
}

void PhysSystem::set_settle_static(int slot, bool value) {
    if (BodySlot* s = live_slot(slot)) s->conversion.settle_static = value;
}

// Leaves settle_static and born_tick alone, unlike set_conversion, which replaces the whole block
// including born_tick.
void PhysSystem::set_sleep_conversion(int slot, int material, bool sleep_convert, int conversion_target) {
    BodySlot* s = live_slot(slot);
    if (!s) return;
    s->conversion.material = material;
    s->conversion.sleep_convert = sleep_convert;
    s->conversion.conversion_target = conversion_target;
}

void PhysSystem::set_conversion(int slot, const ConversionBlock& block) {
    if (BodySlot* s = live_slot(slot)) s->conversion = block;
}

// Holds the body by making it static, now or at the end of create_slot_body. is_static is not
// touched, so the nail can be told apart from a body that was set static.
void PhysSystem::nail(int slot, double nail_x, double nail_y, double hold_radius, double nail_break) {
    BodySlot* s = live_slot(slot);
    if (!s) return;
    s->nailed = 1;
    s->nail_x = nail_x;
    s->nail_y = nail_y;
    s->nail_hold_radius = hold_radius;
    s->nail_break = nail_break;
    if (s->body >= 0) make_static(*s);
}

void PhysSystem::surface_nail(int slot, double nail_x, double nail_y, double ray_x, double ray_y, double nail_break) {
    BodySlot* s = live_slot(slot);
    if (!s) return;
    s->nailed = 1;
    s->nail_x = nail_x;
    s->nail_y = nail_y;
    s->nail_hold_radius = 0.0;
    s->nail_break = nail_break;
    s->surface_nail = 1;
    // Forgets a surface found for an earlier nail, since the ray is new.
    s->surface_found = 0;
    s->ray_x = ray_x;
    s->ray_y = ray_y;
    if (s->body >= 0) make_static(*s);
}

// Replaces the earlier force and stamps it with the current tick, whereas add_force sums its
// calls. Both store world units in the slot, so they also work before the world body exists.
void PhysSystem::set_ai_force(int slot, double fx, double fy, double torque) {
    BodySlot* s = live_slot(slot);
    if (!s) return;
    s->ai_fx = fx;
    s->ai_fy = fy;
    s->ai_torque = torque;
    s->ai_tick = int32_t(tick);
    s->ai_set = 1;
}

void PhysSystem::add_force(int slot, double fx, double fy) {
    BodySlot* s = live_slot(slot);
    if (!s) return;
    s->pending_fx += fx;
    s->pending_fy += fy;
}

void PhysSystem::apply_torque(int slot, double torque) {
    BodySlot* s = live_slot(slot);
    if (!s || s->body < 0) return;
    world_.bodies[size_t(s->body)].torque += torque;
    world_.set_awake(s->body, true);
}

// The point is in pixels but the impulse in world units. Without at_point the push goes through
// the centre of mass and adds no spin.
void PhysSystem::apply_linear_impulse(int slot, double ix, double iy, double px, double py, bool at_point) {
    BodySlot* s = live_slot(slot);
    if (!s || s->body < 0) return;
    WorldBody& b = world_.bodies[size_t(s->body)];
    if (at_point)
        impulse_at_point(b, {ix, iy}, {px / kPixelsPerUnit, py / kPixelsPerUnit});
    else
        b.linear_velocity += b.inv_mass * Vec2{ix, iy};
    world_.set_awake(s->body, true);
}

// Takes the point before the impulse, the reverse of apply_linear_impulse.
void PhysSystem::apply_impulse_at(int slot, double px, double py, double ix, double iy) {
    if (slot < 0 || size_t(slot) >= slots.size() || slots[size_t(slot)].body < 0) return;
    const int body = slots[size_t(slot)].body;
    WorldBody& b = world_.bodies[size_t(body)];
    // A body of infinite mass cannot be pushed, so it is not woken either.
    if (!(b.inv_mass > 0.0)) return;
    world_.set_awake(body, true);
    impulse_at_point(b, {ix, iy}, {px / kPixelsPerUnit, py / kPixelsPerUnit});
}

// Reaches bodies whose centre of mass lies within half_size plus their own bounding radius on both
// axes: with 20 and 5, up to 25 pixels away. max_change limits the velocity change in units per
// second.
void PhysSystem::push_in_box(double x, double y, double half_size, double ix, double iy, double max_change) {
    for (const BodySlot& s : slots) {
        const PhysShape* shape = slot_shape(s);
        if (s.body < 0 || !shape) continue;
        WorldBody& b = world_.bodies[size_t(s.body)];
        if (!(b.inv_mass > 0.0)) continue;
        const double reach = half_size + shape->radius;
        if (std::abs(b.sweep.c.x * kPixelsPerUnit - x) > reach || std::abs(b.sweep.c.y * kPixelsPerUnit - y) > reach)
            continue;
        Vec2 dv = b.inv_mass * Vec2{ix, iy};
        const double len = length(dv);
        // Shortens the change but keeps its direction: a length of 8 with a limit of 2 is scaled
        // by 0.25.
        if (len > max_change && len >= kFloatEpsilon) dv = (max_change / len) * dv;
        world_.set_awake(s.body, true);
        b.linear_velocity += dv;
        const Vec2 r = Vec2{x / kPixelsPerUnit, y / kPixelsPerUnit} - b.sweep.c;
        // dv already holds the inverse mass, so dividing by it gives back the impulse as limited,
        // and the spin shrinks along with the push. The test above keeps the divisor above 0.
        b.angular_velocity += (r.x * dv.y - r.y * dv.x) * b.inv_inertia / b.inv_mass;
    }
}

void PhysSystem::radial_impulse(double x, double y, double radius, double strength) {
    const double cy = y + 2.0;  // the blast centre counts 2 pixels lower
    for (const BodySlot& s : slots) {
        const PhysShape* shape = slot_shape(s);
        if (s.body < 0 || !shape || s.nailed) continue;
        WorldBody& b = world_.bodies[size_t(s.body)];
        // A body level with y gets rel.y = -2, so the blast also lifts it a little, as y grows
        // downwards.
        const Vec2 rel{b.sweep.c.x * kPixelsPerUnit - x, b.sweep.c.y * kPixelsPerUnit - cy};
        const double d = length(rel);
        const double r = radius + shape->radius;
        if (d > r) continue;
        // Falls off evenly from full strength at the centre to 0 at the rim, then drops with the
        // root of the mass: 80 pixels of density 1 give sqrt(80 / 20) = 2, so half the speed. The
        // floor of 1 keeps the divisor above 0.
        const double speed =
            strength * std::max(0.0, 1.0 - d / r) / std::sqrt(std::max(s.density * shape->pixel_count, 1.0) / 20.0);
        // So close to the centre the direction means nothing, so the push goes straight up.
        const Vec2 dir = d <= 0.001 ? Vec2{0.0, -1.0} : Vec2{rel.x / d, rel.y / d};
        world_.set_awake(s.body, true);
        b.linear_velocity += (speed * 6.0) * dir;
        // Spins by side, 0.05 radians per frame for each pixel per frame: a speed of 2 adds 6
        // radians per second, positive to the right of the blast and negative otherwise.
        b.angular_velocity += (dir.x > 0.0 ? 1.0 : -1.0) * speed * 0.05 * 60.0;
    }
}

void PhysSystem::wake_in_radius(double x, double y, double radius) {
    for (const BodySlot& s : slots) {
        if (s.body < 0) continue;
        const WorldBody& b = world_.bodies[size_t(s.body)];
        const double d = std::hypot(b.sweep.c.x * kPixelsPerUnit - x, b.sweep.c.y * kPixelsPerUnit - y);
        // A body without a stored shape counts as 8 pixels in radius.
        if (d <= radius + shape_radius(s, 8.0)) world_.set_awake(s.body, true);
    }
}

// Tests the body origin, not the centre of mass, and the edges count as inside. Waiting joints of
// the slot, world joints and the nail all go.
void PhysSystem::remove_joints_in_rect(double x0, double y0, double x1, double y1) {
    for (BodySlot& s : slots) {
        if (!s.live || s.body < 0) continue;
        const WorldBody& b = world_.bodies[size_t(s.body)];
        const double ox = b.transform.x * kPixelsPerUnit, oy = b.transform.y * kPixelsPerUnit;
        if (ox < x0 || ox > x1 || oy < y0 || oy > y1) continue;
        s.joints.clear();
        // Works on a copy, so the list may shrink while its joints are destroyed.
        for (const int j : std::vector<int32_t>(b.joint_list)) world_.destroy_joint(j);
        if (s.nailed) {
            s.nailed = 0;
            make_dynamic(s);
        }
    }
}

namespace {

// The live revolute joint that `joint_id` names, or -1.
int motor_joint(const WorldToi& world, const std::unordered_map<int32_t, int32_t, Fnv1aKey32>& index, int joint_id) {
    const auto it = index.find(joint_id);
    if (it == index.end() || it->second < 0 || size_t(it->second) >= world.joints.size()) return -1;
    // An id can outlive its joint, since remove_joints_in_rect destroys joints without clearing
    // joint_index. Hence the tests for a live joint of the right kind.
    const WorldJoint& j = world.joints[size_t(it->second)];
    return j.alive && j.def.kind == JointKind::revolute ? it->second : -1;
}

}  // namespace

bool PhysSystem::set_motor_speed(int joint_id, double speed) {
    const int j = motor_joint(world_, joint_index, joint_id);
    if (j < 0) return false;
    world_.set_motor_speed(j, speed);
    // Speed 0 turns the motor off, so the joint swings freely instead of being held still.
    world_.enable_motor(j, speed != 0.0);
    return true;
}

bool PhysSystem::set_motor_max_torque(int joint_id, double torque) {
    const int j = motor_joint(world_, joint_index, joint_id);
    if (j < 0) return false;
    world_.set_max_motor_torque(j, torque);
    return true;
}

}  // namespace kr::phys

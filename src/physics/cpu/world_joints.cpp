// Creating and destroying joints, revolute motor setters and joint breaking.
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "physics/cpu/world.h"
#include "physics/physics_switches.h"

namespace kerva::cpu {
namespace {

// Removes every entry equal to value and keeps the order of the others. A value that isn't in the
// list leaves it unchanged.
void erase_value(std::vector<std::int32_t>& list, std::int32_t value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// Tests the range alone, so callers check alive themselves. The sign test comes first because a
// negative index cast to size_t would become a huge number.
bool body_in_table(const WorldToi& w, int body) { return body >= 0 && std::size_t(body) < w.bodies.size(); }

}  // namespace

// Walks the contact list of body_b and marks the contacts that have body_a on either side. It just
// sets refilter and leaves the contact in place.
void WorldToi::flag_joined_contacts_for_refilter(const WorldJoint& joint) {
    for (const int c : bodies[std::size_t(joint.def.body_b)].contact_list) {
        WorldContact& ct = contacts[std::size_t(c)];
        if (fixtures[std::size_t(ct.fixture_a)].body == joint.def.body_a ||
            fixtures[std::size_t(ct.fixture_b)].body == joint.def.body_a)
            ct.refilter = 1;
    }
}

// The returned index is the joint's slot in joints. Slots are appended here and destroy_joint
// leaves them in place, so an index held elsewhere keeps its meaning. A locked world gives -1, bad
// input throws, and both happen before anything is changed.
int WorldToi::create_joint(const JointDef& def, bool collide_connected) {
    if (locked) return -1;
    if (!body_in_table(*this, def.body_a) || !body_in_table(*this, def.body_b) || def.body_a == def.body_b ||
        !bodies[std::size_t(def.body_a)].alive || !bodies[std::size_t(def.body_b)].alive)
        throw std::invalid_argument("invalid joint bodies");
    if (!valid_joint_kind(def.kind)) throw std::invalid_argument("unrecovered joint kind");
    if (def.kind == JointKind::gear && (!body_in_table(*this, def.body_c) || !body_in_table(*this, def.body_d)))
        throw std::invalid_argument("invalid gear support bodies");

    WorldJoint joint;
    joint.def = def;
    // The definition may carry impulses and a limit state from earlier use; the new joint has to
    // start without them.
    joint.def.impulse_x = joint.def.impulse_y = joint.def.impulse_z = 0.0;
    joint.def.motor_impulse = 0.0;
    joint.def.limit_state = LimitState::inactive;
    if (def.kind == JointKind::slider) {
        // The axis is scaled to unit length: (3, 4) has length 5 and becomes (0.6, 0.8). A nearly
        // zero axis is kept as given, because dividing by its length would blow up.
        const double len = length(def.local_axis_a);
        if (len >= 1.1920928955078125e-07) joint.def.local_axis_a = (1.0 / len) * def.local_axis_a;
    }
    // The target point is converted to the local frame of body_b, replacing the anchor in the
    // definition. Both ends of the joint therefore coincide at creation and the separation starts
    // at about zero.
    if (def.kind == JointKind::target)
        joint.def.local_anchor_b = apply_inverse(bodies[std::size_t(def.body_b)].transform, def.target);
    joint.alive = 1;
    joint.collide_connected = collide_connected ? 1 : 0;

    const int index = int(joints.size());
    joints.push_back(joint);
    // New joints go to the front here and in the body lists, so these run from newest to oldest.
    // step() collects island joints in the order of the body lists.
    joint_list.insert(joint_list.begin(), index);
    // Each joint is entered, even though breaking is still disabled. break_joints passes over it
    // until set_joint_break enables it.
    breakable_joints.push_back(index);
    for (const int body : {def.body_a, def.body_b}) {
        std::vector<std::int32_t>& list = bodies[std::size_t(body)].joint_list;
        list.insert(list.begin(), index);
    }
    if (!collide_connected) flag_joined_contacts_for_refilter(joints[std::size_t(index)]);
    // Called last, when the record and all lists already contain the joint.
    if (on_joint_created) on_joint_created(*this, index);
    return index;
}

// Returns false for a locked world or a joint that is already dead. The record stays in joints
// with alive cleared, so the indices of other joints don't shift.
bool WorldToi::destroy_joint(int joint) {
    if (locked || !joints.at(std::size_t(joint)).alive) return false;
    // The callback sees the joint still alive and linked. The reference below is taken after the
    // call, since a callback that adds joints could reallocate the vector.
    if (on_joint_destroyed) on_joint_destroyed(*this, joint);
    WorldJoint& j = joints[std::size_t(joint)];
    for (const int body : {j.def.body_a, j.def.body_b}) {
        WorldBody& b = bodies[std::size_t(body)];
        erase_value(b.joint_list, joint);
        // A sleeping body held up by this joint would otherwise stay where it is after the joint
        // is gone.
        b.wake();
    }
    erase_value(joint_list, joint);
    j.alive = 0;
    // Fills the gap with the last entry instead of shifting the rest, so the order of this list
    // isn't stable. break_joints depends on this way of removing.
    const auto it = std::find(breakable_joints.begin(), breakable_joints.end(), joint);
    if (it != breakable_joints.end()) {
        *it = breakable_joints.back();
        breakable_joints.pop_back();
    }
    // The joint no longer keeps the two bodies from colliding, so contacts between them need a new
    // filter decision.
    if (!j.collide_connected) flag_joined_contacts_for_refilter(j);
    return true;
}

// Common gate of the motor setters. An index out of range throws from at(); a dead joint or
// another kind throws invalid_argument.
WorldJoint& WorldToi::joint_for_setter(int joint, JointKind kind) {
    WorldJoint& j = joints.at(std::size_t(joint));
    if (!j.alive || j.def.kind != kind) throw std::invalid_argument("joint setter type mismatch");
    return j;
}

// step() grows islands from awake bodies, so a new motor setting on a sleeping pair would have no
// effect without this.
void WorldToi::wake_joint_bodies(int joint) {
    const WorldJoint& j = joints.at(std::size_t(joint));
    bodies[std::size_t(j.def.body_a)].wake();
    bodies[std::size_t(j.def.body_b)].wake();
}

// The joint is checked before the bodies are woken, so a wrong index or kind changes nothing. The
// other two motor setters keep the same order.
void WorldToi::enable_motor(int joint, bool enabled) {
    WorldJoint& j = joint_for_setter(joint, JointKind::revolute);
    wake_joint_bodies(joint);
    j.def.motor_enabled = enabled ? 1 : 0;
}

void WorldToi::set_motor_speed(int joint, double speed) {
    WorldJoint& j = joint_for_setter(joint, JointKind::revolute);
    wake_joint_bodies(joint);
    j.def.motor_speed = speed;
}

void WorldToi::set_max_motor_torque(int joint, double torque) {
    WorldJoint& j = joint_for_setter(joint, JointKind::revolute);
    wake_joint_bodies(joint);
    j.def.max_motor_torque = torque;
}

// With masses 0.25 and 0.125 the sum is 0.375. The two special kinds get max(200, 150) = 200 per
// unit of limit, so a limit of 2 gives 400; other kinds get 160 * 0.375 * 2 = 120.
float scale_break_force(int kind_code, double mass_a, double mass_b, float limit) {
    const float s = float(mass_a) + float(mass_b);
    if (kind_code == 11111 || kind_code == 11112) return std::max(200.0f, 400.0f * s) * limit;
    return 160.0f * s * limit;
}

// Stores the force limit already multiplied by the masses and returns it. The masses are read at
// this moment, so a later change of mass doesn't alter the limit until this is called again.
float WorldToi::set_joint_break(int joint, int kind_code, float force_limit, float separation_limit, float angle_limit,
                                bool outside_condition) {
    WorldJoint& j = joints.at(std::size_t(joint));
    const double mass_a = body_mass(bodies.at(std::size_t(j.def.body_a)));
    const double mass_b = body_mass(bodies.at(std::size_t(j.def.body_b)));
    const bool enabled = force_limit > 0.0f || separation_limit > 0.0f || angle_limit > 0.0f || outside_condition;
    const float scaled = scale_break_force(kind_code, mass_a, mass_b, force_limit);
    j.outside_condition = outside_condition ? 1 : 0;
    j.breaking = {std::uint8_t(enabled ? 1 : 0), scaled, separation_limit, angle_limit};
    return scaled;
}

// Returns a bit mask of the causes that hold: 1 force, 2 separation, 4 angle, 8 outside condition.
// Force and angle together give 5, and 0 means the joint holds.
unsigned joint_break_cause(const JointBreak& settings, Vec2 force, Vec2 anchor_a, Vec2 anchor_b,
                           double separation_scale, double angle_a, double angle_b, bool outside_flag, bool condition1,
                           bool condition2) {
    if (!settings.enabled) return 0;
    unsigned cause = 0;
    // Squares are compared to avoid a square root. The comparison is strict, so a force exactly at
    // the limit doesn't break the joint.
    if (length_sq(force) > double(settings.force_limit * settings.force_limit)) cause |= 1;
    if (settings.separation_limit > 0.0f) {
        const float dx = float(anchor_a.x) - float(anchor_b.x);
        const float dy = float(anchor_a.y) - float(anchor_b.y);
        const double d2 = double(dx) * double(dx) + double(dy) * double(dy);
        // The scale applies to the squared distance: a scale of 4 counts a gap of 0.5 as 0.25 * 4
        // = 1, the same as a gap of 1 unscaled.
        if (float(d2 * separation_scale) > settings.separation_limit * settings.separation_limit) cause |= 2;
    }
    if (settings.angle_limit > 0.0f) {
        const double da = angle_a - angle_b;
        // Converts degrees to radians, so 90 becomes about 1.571. The angle difference is squared
        // below, which makes both directions of rotation count alike.
        const float limit = settings.angle_limit * 0.017453292f;
        if (da * da > double(limit * limit)) cause |= 4;
    }
    if (outside_flag && condition1 && condition2) cause |= 8;
    return cause;
}

// Returns how many joints broke. The lock test is also needed for the loop to end: destroy_joint
// refuses in a locked world, and the loop doesn't advance after a break.
int WorldToi::break_joints(double separation_scale, const ConditionHook& hook) {
    if (locked) return 0;
    int broken = 0;
    std::size_t i = 0;
    while (i < breakable_joints.size()) {
        const int index = breakable_joints[i];
        const WorldJoint& j = joints[std::size_t(index)];
        if (!j.alive || !j.breaking.enabled) {
            ++i;
            continue;
        }
        JointConditions conditions;
        // The hook is asked just for joints that have an outside condition, and it may be empty.
        if (j.outside_condition && hook) conditions = hook(index);
        const WorldBody& a = bodies[std::size_t(j.def.body_a)];
        const WorldBody& b = bodies[std::size_t(j.def.body_b)];
        // For a target joint the first end is the target point in the world, not an anchor on
        // body_a.
        const Vec2 anchor_a = j.def.kind == JointKind::target ? j.def.target : apply(a.transform, j.def.local_anchor_a);
        const Vec2 anchor_b = apply(b.transform, j.def.local_anchor_b);
        // A stored reaction of (3, 4) becomes a force of length 300, which is what the scaled
        // limit is compared with.
        const Vec2 force = 60.0 * Vec2{j.reaction_x, j.reaction_y};
        const unsigned cause =
            joint_break_cause(j.breaking, force, anchor_a, anchor_b, separation_scale, a.sweep.a, b.sweep.a,
                              j.outside_condition != 0, conditions.first, conditions.second);
        if (cause == 0) {
            ++i;
            continue;
        }
        if (kr::physics_switches().joint_log) {
            std::printf("joint %d breaks: cause %u force %.1f limit %.1f masses %.3f %.3f%c", index, cause,
                        length(force), double(j.breaking.force_limit), body_mass(a), body_mass(b), '\n');
            std::fflush(stdout);
        }
        // i stays where it is, because destroy_joint moved the last entry into this slot. With 4,
        // 7, 9 in the list, breaking 4 leaves 9, 7, and 9 is tested next.
        destroy_joint(index);
        ++broken;
    }
    return broken;
}

}  // namespace kerva::cpu

/*
 * Holds one joint of whatever kind as a flat record, from which each kind reads only the fields it
 * needs. Geometry, limits and motor settings are input to the solver steps. The impulses and
 * limit_state are written by those steps and read back at the next warm start, so they have to
 * survive between steps.
 */
#pragma once
// The definition of a joint: kind, bodies, geometry, limits, motors and the
// accumulated solver state that carries over between steps.
#include <cstdint>

#include "physics/cpu/geometry.h"

namespace kerva::cpu {

enum class JointKind : std::int32_t {
    revolute = 1,
    slider = 2,
    distance = 3,
    pulley = 4,
    target = 5,
    gear = 6,
    wheel = 7,
    weld = 8,
    friction = 9,
    rope = 10,
    motor = 11,
};

// A plain range test is enough because the kinds run from 1 to 11 without gaps; a new kind must
// move the upper bound.
inline bool valid_joint_kind(JointKind kind) { return std::int32_t(kind) >= 1 && std::int32_t(kind) <= 11; }

enum class LimitState : std::uint32_t { inactive = 0, at_lower = 1, at_upper = 2, equal = 3 };

struct JointDef {
    JointKind kind = JointKind::revolute;
    std::int32_t body_a = -1;
    std::int32_t body_b = -1;
    Vec2 local_anchor_a;
    Vec2 local_anchor_b;
    double reference_angle = 0.0;
    double length = 0.0;
    double frequency = 0.0;
    double damping_ratio = 0.0;
    std::uint8_t motor_enabled = 0;
    std::uint8_t limit_enabled = 0;
    double motor_speed = 0.0;
    double max_motor_torque = 0.0;
    double lower_angle = 0.0;
    double upper_angle = 0.0;
    // The meaning depends on the kind: a revolute keeps its point impulse in x and y, a slider its
    // perpendicular and angular impulses.
    double impulse_x = 0.0;
    double impulse_y = 0.0;
    double impulse_z = 0.0;
    double motor_impulse = 0.0;
    LimitState limit_state = LimitState::inactive;
    double max_force = 0.0;
    double max_torque = 0.0;
    double correction_factor = 0.0;
    Vec2 target;
    Vec2 linear_offset;
    Vec2 local_axis_a;
    Vec2 ground_anchor_a;
    Vec2 ground_anchor_b;
    double ratio = 0.0;
    double constant = 0.0;
    double max_motor_force = 0.0;
    double lower_translation = 0.0;
    double upper_translation = 0.0;
    std::int32_t body_c = -1;
    std::int32_t body_d = -1;
    Vec2 local_anchor_c;
    Vec2 local_anchor_d;
    Vec2 local_axis_c;
    Vec2 local_axis_d;
    // Nonzero makes the gear measure this side as a translation, zero as an angle.
    std::uint8_t joint1_slider = 0;
    std::uint8_t joint2_slider = 0;
    double reference_angle_a = 0.0;
    double reference_angle_b = 0.0;
};

}  // namespace kerva::cpu

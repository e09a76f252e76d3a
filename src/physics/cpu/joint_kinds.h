#pragma once
// Internal to the joint solver: the per-kind set-up, warm start, velocity and
// position steps, and the shared impulse helpers.
#include "physics/cpu/joint_solver.h"

namespace kerva::cpu::joints {

inline constexpr double two_pi = 6.28318530718;
inline constexpr double linear_slop = 0.004999999888241291;
inline constexpr double angular_slop = 0.034906585885130445;
inline constexpr double max_linear_correction = 0.20000000298023224;
inline constexpr double max_angular_correction = 0.13962634354052178;
inline constexpr double length_guard = 1.1920928955078125e-7;

struct Context {
    JointDef& def;
    JointRow& row;
    SolverBody& a;
    SolverBody& b;
    SolverBody* c;  // gear only
    SolverBody* d;  // gear only
    double h;
};

struct Soft {
    double gamma = 0.0;
    double bias = 0.0;
    double mass = 0.0;
};

// Spring softening of a constraint with effective mass m and error c.
Soft soft_constraint(double m, double c, double frequency, double damping_ratio, double h);
Mat33 point_mass_matrix(const SolverBody& a, const SolverBody& b, Vec2 ra, Vec2 rb);
Vec2 anchor_arm(const SolverBody& body, Vec2 local_anchor);
Vec2 relative_anchor_velocity(const Context& j);
// Linear impulse p and angular impulse l on both bodies (velocities, or positions).
void apply_joint_impulse(SolverBody& a, SolverBody& b, Vec2 ra, Vec2 rb, Vec2 p, double l, bool positions);
// Impulse along the perpendicular (x), angular (y) and along the axis (z).
void apply_axis_joint_impulse(SolverBody& a, SolverBody& b, const JointRow& row, double x, double y, double z,
                              bool positions);
Vec2 capped(Vec2 impulse, double max_length);

void setup_revolute(Context& j);
void warm_revolute(Context& j);
void velocity_revolute(Context& j);
bool position_revolute(Context& j);

void setup_weld(Context& j);
void velocity_weld(Context& j);
bool position_weld(Context& j);

void setup_friction(Context& j);
void velocity_friction(Context& j);

void setup_motor(Context& j);
void velocity_motor(Context& j);

void setup_target(Context& j);
void warm_target(Context& j);
void velocity_target(Context& j);

void setup_slider(Context& j);
void warm_slider(Context& j);
void velocity_slider(Context& j);
bool position_slider(Context& j);

void setup_wheel(Context& j);
void warm_wheel(Context& j);
void velocity_wheel(Context& j);
bool position_wheel(Context& j);

void setup_distance(Context& j);
void warm_along_u(Context& j);
void velocity_distance(Context& j);
bool position_distance(Context& j);

void setup_rope(Context& j);
void velocity_rope(Context& j);
bool position_rope(Context& j);

void setup_pulley(Context& j);
void warm_pulley(Context& j);
void velocity_pulley(Context& j);
bool position_pulley(Context& j);

void setup_gear(Context& j);
void warm_gear(Context& j);
void velocity_gear(Context& j);
bool position_gear(Context& j);

}  // namespace kerva::cpu::joints

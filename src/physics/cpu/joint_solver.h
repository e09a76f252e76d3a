#pragma once
// Sequential-impulse solvers of the eleven joint kinds on an island's solver bodies.
#include <span>
#include <vector>

#include "physics/cpu/joint_def.h"
#include "physics/cpu/solver_body.h"

namespace kerva::cpu {

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct Mat33 {
    Vec3 ex;
    Vec3 ey;
    Vec3 ez;
};

// Cramer's rule; (0, 0, 0) for a singular matrix.
Vec3 solve_3x3(const Mat33& k, Vec3 b);
// The upper-left 2x2 block; (0, 0) for a singular block.
Vec2 solve_2x2(const Mat33& k, Vec2 b);

struct JointRow {
    Vec2 r_a;
    Vec2 r_b;
    Vec2 dir1;   // u or axis
    Vec2 dir2;   // perpendicular, or the second pulley rope
    Vec2 error;  // scaled target error, or the motor's linear error
    Mat33 k;
    double mass = 0.0;
    double gamma = 0.0;
    double bias = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double perp_mass = 0.0;
    double spring_mass = 0.0;
    double angular_error = 0.0;
    double rope_c = 0.0;
    Vec2 gear_linear[4];
    double gear_angular[4] = {0.0, 0.0, 0.0, 0.0};
};

struct JointConstraints {
    std::span<SolverBody> bodies;
    std::vector<JointDef> defs;
    std::vector<JointRow> rows;
    double h = 0.0;
};

JointConstraints build_joint_constraints(std::span<SolverBody> bodies, std::span<const JointDef> defs);
void init_joint_velocities(JointConstraints& jc, double h, bool warm_starting, double step_ratio);
void solve_joint_velocities(JointConstraints& jc);
bool solve_joint_positions(JointConstraints& jc);
Vec2 joint_reaction_force(const JointConstraints& jc, int joint, double inverse_time);
double joint_reaction_torque(const JointConstraints& jc, int joint, double inverse_time);

}  // namespace kerva::cpu

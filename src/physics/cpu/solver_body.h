#pragma once
// The records that the island solvers hand to the contact and joint solvers.
#include "physics/cpu/geometry.h"

namespace kerva::cpu {

// One island body as the solvers see it; its first six fields have the layout
// of BodyKinematics.
struct SolverBody {
    Vec2 c;
    Vec2 v;
    double a = 0.0;
    double w = 0.0;
    Vec2 local_centre;
    double inv_mass = 0.0;
    double inv_inertia = 0.0;
};

inline Xform solver_body_transform(const SolverBody& b) { return xform_from_centre(b.c, b.a, b.local_centre); }

// The row of one body in a time-of-impact island.
struct BodyKinematics {
    Vec2 c;
    Vec2 v;
    double a = 0.0;
    double w = 0.0;
};

struct ContactImpulse {
    double normal = 0.0;
    double tangent = 0.0;
};

}  // namespace kerva::cpu

#pragma once
// The motion of one body over the current sub-step.
#include "physics/cpu/geometry.h"

namespace kerva::cpu {

// Both ends of a body's motion: (c0, a0) at alpha0, (c, a) at the end of the step.
struct BodySweep {
    Vec2 local_centre;
    Vec2 c0;
    Vec2 c;
    double a0 = 0.0;
    double a = 0.0;
    double alpha0 = 0.0;  // fraction of the step already consumed

    // Moves the start of the sweep forward to alpha.
    void advance(double alpha) {
        if (!(alpha > alpha0)) return;
        const double beta = (alpha - alpha0) / (1.0 - alpha0);
        c0 += beta * (c - c0);
        a0 += beta * (a - a0);
        alpha0 = alpha;
    }
};

enum class SweepEnd { start, end };

inline Xform sweep_transform(const BodySweep& s, SweepEnd which) {
    return which == SweepEnd::end ? xform_from_centre(s.c, s.a, s.local_centre)
                                  : xform_from_centre(s.c0, s.a0, s.local_centre);
}

}  // namespace kerva::cpu

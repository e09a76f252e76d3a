#pragma once
// The knockback velocity of a GPU entity slot: a push along a unit direction,
// slowed by the record's mass when it has one, always throwing it upwards.
#include <bit>
#include <cmath>

#include "entities/entity_state.h"

namespace kr {

// ex11.y and ex11.z become the velocity (dir_x, dir_y) x strength over the mass, per frame, y never downwards.
inline void set_knockback_velocity(EntityState& e, double dir_x, double dir_y, double strength) {
    double vx = dir_x * strength, vy = dir_y * strength;
    const float mass = std::bit_cast<float>(e.rg2.w);
    if (mass != 0) {
        vx /= mass;
        vy /= mass;
    }
    e.ex11.y = float(vx / 60.0);
    e.ex11.z = float(-std::abs(vy) / 60.0);
}

}  // namespace kr

// A physics creature's flight: a force towards its goal that also holds it up
// against gravity, damped by its velocity and capped, times its mass; and a
// torque towards its target angle, which turns at its rotation speed.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "behaviours/physics_creature_parts.h"
#include "physics/phys_system.h"

namespace kr {

namespace {

constexpr double kHold = 12;               // the physics system's gravity, world units per second squared
constexpr double kTurnWrap = 6.2831855;    // a target angle above this starts again at 0
constexpr double kUnitsPerCellTick = 6;    // world units per second in a cell per tick
constexpr double kTicksPerSecond = 60;

}  // namespace

void steer_physics_creature(PhysicsCreatureContext& c, PhysicsCreatureTurn& t) {
    FieldMap& f = t.pai;
    const double vx = t.b.vx * kUnitsPerCellTick, vy = t.b.vy * kUnitsPerCellTick;
    const double w = t.b.omega * kTicksPerSecond;
    const double m = c.physics.body_mass(t.body);
    double fx = 0, fy = 0;
    if (field_number_or(f, "levitate", 1) != 0 && m > 0) {
        double dx = t.goal_x - t.b.x, dy = t.goal_y - t.b.y;
        const double d = std::hypot(dx, dy);
        dx = d > 1 ? dx / d : 0;
        dy = d > 1 ? dy / d : 0;
        const double coeff = field_number_or(f, "force_coeff", 30);
        const double balance = field_number_or(f, "force_balancing_coeff", 1.5);
        fx = dx * coeff - vx * balance;
        fy = dy * coeff - kHold - vy * balance;
        const double cap = std::max(0.0, field_number_or(f, "force_max", 100));
        if (const double len = std::hypot(fx, fy); len > cap) {
            fx *= cap / len;
            fy *= cap / len;
        }
        fx *= m;
        fy *= m;
    }
    double target = field_number_or(f, "mRotationTarget", 0) +
                    field_number_or(f, "rotation_speed", 0) / kTicksPerSecond * (vx < 0 ? -1 : 1);
    if (target > kTurnWrap) target = 0;
    f["mRotationTarget"] = std::to_string(target);
    const double angle = std::remainder(t.b.angle, 2 * std::numbers::pi);
    const double most = std::max(0.0, field_number_or(f, "torque_max", 50));
    double torque = std::clamp((target - angle) * field_number_or(f, "torque_coeff", 50) -
                                   field_number_or(f, "torque_balancing_coeff", 0.2) * w,
                               -most, most);
    // A field that is no number must not reach the bodies.
    if (!std::isfinite(fx) || !std::isfinite(fy)) fx = fy = 0;
    if (!std::isfinite(torque)) torque = 0;
    t.force_x = fx;
    t.force_y = fy;
    t.torque = torque;
    c.physics.set_ai_force(t.body, fx, fy, torque);
}

}  // namespace kr

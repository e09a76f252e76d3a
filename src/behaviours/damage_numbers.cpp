/*
 * Works out the pop size and the position of a floating damage number from its amount, age and
 * start times alone, without changing it.
 */
#include "behaviours/damage_numbers.h"

#include <algorithm>

namespace kr {

namespace {

// 0 before `from`, 1 at the end of the life, eased in between.
double eased(double age, double from) {
    // Needs `from` below the life of 1.25, or the division breaks down.
    const double t = std::clamp((age - from) / (kDamageNumberLife - from), 0.0, 1.0);
    // Fast first, then slowing: halfway in time gives 0.75.
    return t * (2 - t);
}

}  // namespace

double damage_number_scale(int64_t amount) {
    if (amount > 999999) return 5;
    struct Step {
        int64_t from;
        double s;
    };
    constexpr Step kSteps[] = {{500000, 5.5}, {100000, 5}, {50000, 4.5}, {10000, 4}, {5000, 3.5},
                               {1000, 3},     {500, 2.5},  {100, 2}};
    double s = 1.5;
    for (const Step& step : kSteps)
        if (amount >= step.from) {
            s = step.s;
            break;
        }
    // Squaring keeps small steps close to 1.5: amount 500 has s = 2.5, f = 0.222 and gives about
    // 1.67.
    const double f = (s - 1.5) / 4.5;
    return 1.5 + 3.5 * f * f;
}

DamageNumberPoint damage_number_position(const DamageNumber& n) {
    const double drift = eased(n.age, n.drift_start), rise = eased(n.age, n.rise_start);
    return {n.start_x + (n.x - n.start_x) * drift, n.start_y + (n.y - n.start_y) * drift - kDamageNumberRise * rise};
}

}  // namespace kr

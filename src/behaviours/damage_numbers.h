#pragma once
// The floating numbers of damage dealt: added and merged by the tick's damage
// events, aged and drawn by the HUD. Times are in seconds, positions in world
// cells; a number drifts from its start point to its point and rises 35 cells.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kr {

struct DamageNumber {
    int entity = 0;
    double x = 0, y = 0;  // the point it drifts to
    int64_t amount = 0;
    double age = 0;
    bool block = false;  // a protection blocked the hit: "BLOCK", no amount
    double start_x = 0, start_y = 0;  // the point it drifts from
    double start_scale = 1.5;         // the size fraction it pops from
    double pop_delay = 0, rise_start = 0, fade_start = 0.3125, drift_start = 0;
    bool crit = false;  // the slot took a critical hit within the last 3 ticks
};

inline constexpr size_t kDamageNumbersMax = 256;
inline constexpr double kDamageNumberLife = 1.25;  // seconds until a number is gone
inline constexpr double kDamageNumberRise = 35;    // cells a number rises over its life

using DamageNumbers = std::vector<DamageNumber>;

// The size fraction a number of this amount pops from: 1.5 below 100 (and for negative amounts) up to 5 for
// 100,000 and more.
double damage_number_scale(int64_t amount);

struct DamageNumberPoint {
    double x = 0, y = 0;
};

// Where the number is drawn at its age: eased from its start point to its point and risen.
DamageNumberPoint damage_number_position(const DamageNumber& n);

}  // namespace kr

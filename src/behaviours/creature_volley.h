#pragma once
// A creature's volley into the tick's creature shots: however many projectiles
// it asks for, one volley queues at most a full spawn list's worth, and the
// rest are dropped as a full list drops them; and the speed its shots leave at.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "spells/component_projectiles.h"
#include "spells/spawn_records.h"

namespace kr {

class EntityDefCache;

// What a ranged creature shoots when its attack names no file.
inline constexpr const char* kDefaultVolleyShot = "data/entities/projectiles/spear.xml";

// The launch speed of a shot of the projectile file, pixels per second: from the
// file's ProjectileComponent speed_min + (speed_max - speed_min) x a unit draw of
// the generator (each 200 when missing), 200 without one (no draw then).
double volley_shot_speed(EntityDefCache& defs, const std::string& file, std::mt19937& rng);

// The projectiles of a volley of `count` that are queued.
constexpr int volley_size(int64_t count) {
    return int(std::clamp<int64_t>(count, 0, int64_t(kSpawnRequestsPerList)));
}

// Appends make_shot(i) for i = 0 .. volley_size(count) - 1; the number queued.
template <class MakeShot>
int queue_volley(std::vector<PendingShot>& queue, int64_t count, MakeShot&& make_shot) {
    const int n = volley_size(count);
    for (int i = 0; i < n; ++i) queue.push_back(make_shot(i));
    return n;
}

}  // namespace kr

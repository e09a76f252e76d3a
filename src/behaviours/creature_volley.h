#pragma once
// A creature's volley into the tick's creature shots: however many projectiles
// it asks for, one volley queues at most a full spawn list's worth, and the
// rest are dropped as a full list drops them.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "spells/component_projectiles.h"
#include "spells/spawn_records.h"

namespace kr {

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

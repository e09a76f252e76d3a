#pragma once
// What the walk of the GPU events keeps across frames: the per-slot
// critical-hit ticks, the CPU twins made this frame by
// each shooter, the recent explosions, the projectile-row caches of the five
// uses and the events other steps queue for the next walk.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "gpu/projectile_events.h"

namespace kr {

struct ExplosionRecord {
    float x = 0, y = 0, radius = 0;
    bool hole = false;
    int32_t tick = 0;
};

inline constexpr int kCriticalHitSlots = 4096;
inline constexpr int kCriticalHitNever = -1000;
inline constexpr int32_t kExplosionKeepTicks = 4;  // older explosions leave the list after the walk

// The five uses whose entity files are turned into projectile rows once each.
enum class EventRowUse { bounce, collision_spawn, attack_by_script, attack_by_kind, explosion_spawn, count };

struct GpuEventState {
    std::array<int32_t, kCriticalHitSlots> critical_hit_tick;
    std::map<int, std::vector<int>> twins_by_shooter;  // this frame's, by shooter entity id
    std::vector<ExplosionRecord> explosions;           // the last 4 ticks'
    std::array<std::unordered_map<std::string, int>, size_t(EventRowUse::count)> rows;  // -1 cached too
    // Records in the kernels' format, appended behind their events at the next walk.
    std::vector<ProjectileEvent> host_queue;
    int32_t bounce_tick = -1;  // the tick the bounce count belongs to
    int bounces_this_tick = 0;

    GpuEventState() { critical_hit_tick.fill(kCriticalHitNever); }
};

}  // namespace kr

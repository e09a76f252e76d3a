#pragma once
// The castprobe world's training target: an entity of the game's dummy file
// with a fixed, large health, which the engine core spawns again after it dies.
#include <cstdint>

namespace kr {

class EntityRuntime;

inline constexpr const char* kDummyTargetFile = "data/entities/props/dummy_target.xml";
inline constexpr double kDummyTargetHp = 1200;

struct DummyTarget {
    int32_t entity = 0;
    double x = 0, y = 0;      // the spawn point
    int32_t dead_since = -1;  // frame at which it was first seen dead, -1 while alive
    float last_hp = -1.0f;    // health at the last reading, -1 before the first
};

// Spawns the record's dummy at its spawn point with its scripts run, stores
// the new entity id, resets the dead-since frame and the last health, and
// gives its first DamageModelComponent (disabled ones count) max_hp and hp of
// 1200. An entity without that component keeps the values of its file.
void spawn_dummy_target(EntityRuntime& world, DummyTarget& dummy);

}  // namespace kr

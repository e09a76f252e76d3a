#pragma once
// A creature's ranged attack as its GPU record takes it: the projectile file's
// one single-projectile shot row with the kind's type, mean speed and gravity.
#include <optional>
#include <string>

#include "entities/gpu_slots.h"

namespace kr {

struct ProjectileState;

// The file's row, shared by every creature and every later change to that
// file; none while the projectile system or kinds are missing.
std::optional<RangedShot> ranged_shot_of(ProjectileState& projectiles, const std::string& file);

}  // namespace kr

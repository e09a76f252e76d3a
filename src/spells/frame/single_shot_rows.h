#pragma once
// Single-projectile shot rows of the host's own shots, one per entity file for the run.
#include <string>

namespace kr {

struct ProjectileState;

// The row of the file, made on its first use; -1 when no row was left then
// (kept: the file is never retried). The projectile system and kinds must exist.
int single_shot_row(ProjectileState& projectiles, const std::string& file);

}  // namespace kr

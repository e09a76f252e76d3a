#pragma once
// Creatures' ranged attacks on the GPU: the slots' shot rows come from the
// projectile system, one row per projectile file, and the start-up table's
// creatures get theirs at once.
namespace kr {

struct EntityWorldState;
struct ProjectileState;

void attach_ranged_shot_hooks(EntityWorldState& entities, ProjectileState& projectiles);

}  // namespace kr

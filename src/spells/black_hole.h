#pragma once
// Black holes: the BlackHoleComponent step of the twins' effect pass eats
// the first cells it finds in random directions around the projectile and
// hurts mortal creatures near it. Main thread only.
#include "spells/effect_context.h"

namespace kr {

// The first non-empty cell material on the straight way from the centre towards the target (gas and fire count),
// 0 for none; its cell, or where the way ended, in (out_x, out_y).
int first_cell_towards(const EffectContext& ctx, int cx, int cy, int tx, int ty, int& out_x, int& out_y);

// Queues the removal of the cell (a take record) and throws its particle (three unit draws).
void eat_cell(EffectContext& ctx, int x, int y, int material);

// The BlackHoleComponent step: every such component of the entity, disabled ones included.
void update_black_holes(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity);

}  // namespace kr

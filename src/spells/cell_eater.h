#pragma once
// The CellEaterComponent step of the twins' effect pass: an eat record
// around the projectile every pass, and a blast of the rigid-body pixels
// in its radius.
#include "spells/effect_context.h"

namespace kr {

// Flags of an eat record.
inline constexpr int kEatOnlyStain = 1;
inline constexpr int kEatSparesIndestructible = 2;

// Every enabled such component of the entity.
void update_cell_eaters(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity);

}  // namespace kr

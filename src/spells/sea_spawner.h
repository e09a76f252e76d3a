#pragma once
// The MaterialSeaSpawnerComponent step of the twins' effect pass: a box below
// or around the projectile fills with a material, band by band, through sea
// band records and their parameter records.
#include "spells/effect_context.h"

namespace kr {

// The list takes a band (two records) only while it holds fewer than this.
inline constexpr size_t kSeaEditCap = 248;

// Every such component of the entity, disabled ones included.
void update_sea_spawners(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity);

}  // namespace kr

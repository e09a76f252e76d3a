#pragma once
// The frame's hit-liquid policies, written straight into the mapped hitLiquid
// buffer: one BleedProfile per entity slot in use, then the blood count and
// ragdoll force of every registered projectile type.
#include <cstdint>

namespace kr {

class ProjectileTypes;

// The kernels' ragdoll factor of a kind's ragdoll_force_multiplier: 1 for 0, else sqrt(0.005 / v).
float ragdoll_hit_factor(float multiplier);

// Every entity slot below `slots` gets the default profile until creatures bleed their own.
void write_hit_liquid_policies(void* hit_liquid, uint32_t slots, const ProjectileTypes* types);

}  // namespace kr

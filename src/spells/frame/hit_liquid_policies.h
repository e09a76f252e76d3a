#pragma once
// The frame's hit-liquid policies, written straight into the mapped hitLiquid
// buffer: the gore words, one BleedProfile per entity slot in use, then the
// blood count and ragdoll force of every registered projectile type.
#include <cstdint>
#include <functional>

#include "gpu/hit_liquid.h"

namespace kr {

class ProjectileTypes;

// The kernels' ragdoll factor of a kind's ragdoll_force_multiplier: 1 for 0, else sqrt(0.005 / v).
float ragdoll_hit_factor(float multiplier);

// What the frame's policies hold besides the projectile types.
struct HitLiquidFrame {
    int32_t gore = 1;           // the gore multiplier, truncated
    int32_t gore_in_force = 0;  // 1 while a GLOBAL_GORE counts
    std::function<BleedProfile(uint32_t slot)> profile_of = {};  // empty: the start profile for every slot
};

// The header words, the profiles of the slots below `slots` and the types' lanes.
void write_hit_liquid_policies(void* hit_liquid, uint32_t slots, const HitLiquidFrame& frame,
                               const ProjectileTypes* types);

}  // namespace kr

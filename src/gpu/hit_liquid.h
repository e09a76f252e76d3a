#pragma once
// Hit-liquid policies (binding 67): a 16-byte header, one BleedProfile per
// entity slot, then one record per projectile type.
// kernels/include/hit_liquid.glsl holds the same layout for the kernels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gpu/entity_table.h"

namespace kr {

inline constexpr uint32_t kHitLiquidProjectileTypes = 512;

// 20 words; the meaning of the lanes belongs to the creature behaviours.
struct BleedProfile {
    uint32_t words[13] = {};
    float f13 = 0.09f, f14 = 1.0f, f15 = 1.0f, f16 = 0.7f, f17 = 1.1f;
    uint32_t w18 = 0, w19 = 0;
};

struct ProjectileHitLiquid {
    float f0 = 0, f1 = 0;
    uint32_t pad[2] = {};
};

inline constexpr uint64_t kHitLiquidHeaderBytes = 16;
inline constexpr uint64_t kHitLiquidProfilesOffset = kHitLiquidHeaderBytes;
inline constexpr uint64_t kHitLiquidProjectilesOffset = kHitLiquidProfilesOffset + kEntitySlots * sizeof(BleedProfile);
inline constexpr uint64_t kHitLiquidBytes =
    kHitLiquidProjectilesOffset + kHitLiquidProjectileTypes * sizeof(ProjectileHitLiquid);

static_assert(sizeof(BleedProfile) == 80 && offsetof(BleedProfile, f13) == 52 && offsetof(BleedProfile, w18) == 72);
static_assert(sizeof(ProjectileHitLiquid) == 16 && offsetof(ProjectileHitLiquid, f1) == 4);
static_assert(kHitLiquidProjectilesOffset == 327696 && kHitLiquidBytes == 335888);

// The whole buffer with every policy at its start value.
std::vector<uint8_t> hit_liquid_start_bytes();

}  // namespace kr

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

// What a hit on one entity slot bleeds or leaks, 20 words. The start value is
// that of a slot without an entity: no materials, multiplier 0, box 0.
struct BleedProfile {
    uint32_t materials = 0;  // low 16 bits blood material + 1, high 16 bits spray material + 1; 0 none
    float blood_multiplier = 0;
    uint32_t blood_colour = 0;  // 0xRRGGBB
    uint32_t spray_colour = 0;
    uint32_t flags = 0;  // bleed_flag
    uint32_t unused[3] = {};
    float box_min_x = 0, box_max_x = 0, box_min_y = 0, box_max_y = 0;
    float leak_probability = 0;
    float min_damage_to_leak = 0.09f;
    float scale_x = 1, scale_y = 1;
    float leak_pressure_min = 0.7f, leak_pressure_max = 1.1f;
    float trail_gap = 0;
    uint32_t unused_end = 0;
};

// BleedProfile::flags
namespace bleed_flag {
inline constexpr uint32_t damage_model = 1;  // an enabled DamageModelComponent
inline constexpr uint32_t frozen = 2;
inline constexpr uint32_t hitbox = 4;        // the box is the HitboxComponent's
inline constexpr uint32_t leak_gently = 8;
inline constexpr uint32_t emitter = 0x10;    // a ParticleEmitterComponent beside the material inventory
inline constexpr uint32_t trail = 0x20;      // that emitter's is_trail is "1"
}  // namespace bleed_flag

struct ProjectileHitLiquid {
    float f0 = 0, f1 = 0;
    uint32_t pad[2] = {};
};

inline constexpr uint64_t kHitLiquidHeaderBytes = 16;
inline constexpr uint64_t kHitLiquidProfilesOffset = kHitLiquidHeaderBytes;
inline constexpr uint64_t kHitLiquidProjectilesOffset = kHitLiquidProfilesOffset + kEntitySlots * sizeof(BleedProfile);
inline constexpr uint64_t kHitLiquidBytes =
    kHitLiquidProjectilesOffset + kHitLiquidProjectileTypes * sizeof(ProjectileHitLiquid);

static_assert(sizeof(BleedProfile) == 80 && offsetof(BleedProfile, flags) == 16 && offsetof(BleedProfile, box_min_x) == 32 &&
              offsetof(BleedProfile, min_damage_to_leak) == 52 && offsetof(BleedProfile, trail_gap) == 72);
static_assert(sizeof(ProjectileHitLiquid) == 16 && offsetof(ProjectileHitLiquid, f1) == 4);
static_assert(kHitLiquidProjectilesOffset == 327696 && kHitLiquidBytes == 335888);

// The whole buffer with every policy at its start value.
std::vector<uint8_t> hit_liquid_start_bytes();

}  // namespace kr

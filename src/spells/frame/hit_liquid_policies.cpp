/*
 * Fills the buffer that tells the kernels how hits bleed: two gore values at the front, a bleed
 * profile per entity slot, and two multipliers per projectile type. Sections are written at fixed
 * offsets, and the type section is skipped when no type table is given.
 */
#include "spells/frame/hit_liquid_policies.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "spells/projectile_kind.h"
#include "spells/projectile_types.h"

namespace kr {

// Larger multipliers give smaller factors: 0.02 gives sqrt(0.25), which is 0.5. Zero is taken out
// first to avoid the division and gives the neutral 1.
float ragdoll_hit_factor(float multiplier) { return multiplier == 0 ? 1.0f : std::sqrt(0.005f / multiplier); }

void write_hit_liquid_policies(void* hit_liquid, uint32_t slots, const HitLiquidFrame& frame,
                               const ProjectileTypes* types) {
    if (!hit_liquid) return;
    auto* bytes = static_cast<uint8_t*>(hit_liquid);
    const int32_t header[2] = {frame.gore, frame.gore_in_force};
    std::memcpy(bytes, header, sizeof header);
    for (uint32_t i = 0; i < std::min(slots, kEntitySlots); ++i) {
        // Without a callback the default profile is still written, so no slot keeps an old one.
        const BleedProfile profile = frame.profile_of ? frame.profile_of(i) : BleedProfile{};
        std::memcpy(bytes + kHitLiquidProfilesOffset + i * sizeof(BleedProfile), &profile, sizeof profile);
    }
    if (!types) return;
    const int count = std::min(types->type_count(), int(kHitLiquidProjectileTypes));
    for (int j = 0; j < count; ++j) {
        const ProjectileKind* kind = types->kind_of_type(j);
        // An index without a kind leaves its record as it was.
        if (!kind) continue;
        // The two lanes only: the rest of the record belongs to the kernels.
        const float lanes[2] = {kind->blood_count_multiplier, ragdoll_hit_factor(kind->ragdoll_force_multiplier)};
        std::memcpy(bytes + kHitLiquidProjectilesOffset + j * sizeof(ProjectileHitLiquid), lanes, sizeof lanes);
    }
}

}  // namespace kr

/*
 * Fills a zeroed buffer with one default BleedProfile per entity slot, since some profile defaults
 * are not zero.
 */
#include "gpu/hit_liquid.h"

#include <cstring>

namespace kr {

std::vector<uint8_t> hit_liquid_start_bytes() {
    std::vector<uint8_t> bytes(kHitLiquidBytes, 0);
    const BleedProfile start;
    for (uint32_t i = 0; i < kEntitySlots; ++i)
        std::memcpy(bytes.data() + kHitLiquidProfilesOffset + i * sizeof(BleedProfile), &start, sizeof start);
    return bytes;
}

}  // namespace kr

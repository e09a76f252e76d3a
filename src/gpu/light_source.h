#pragma once
// One light of the frame's light list, as the render's light collection reads it.
#include <cstdint>

namespace kr {

// Lights that belong to no entity slot (those of projectiles) carry this slot.
inline constexpr uint32_t kLightWithoutSlot = 0xFFFFFFFFu;

// One light of the frame's light list: an entity's or a projectile's.
struct LightSource {
    uint32_t slot = 0;  // entity slot, or kLightWithoutSlot
    float x = 0, y = 0, radius = 0;
    float r = 0, g = 0, b = 0;
};

}  // namespace kr

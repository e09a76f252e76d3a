/*
 * Builds the control block's first contents as raw 32-bit words; floats go in by bit pattern, so
 * 1.0f is stored as 0x3F800000.
 */
#include "gpu/ctrl_record.h"

#include <bit>

namespace kr {

std::array<uint32_t, kCtrlWords> ctrl_start_words(const CtrlStart& s) {
    // Words not set below start at zero, the counters of deaths and saved lives among them.
    std::array<uint32_t, kCtrlWords> w{};
    w[kCtrlEntitySlots] = s.entity_slots;
    w[kCtrlPlayerPresent] = s.player_present ? 1u : 0u;
    // Becomes 0xFFFFFFFF, which reads as -1 in a signed word.
    w[kCtrlAimX] = static_cast<uint32_t>(-1);
    w[kCtrlAimY] = static_cast<uint32_t>(-1);
    w[kCtrlCreatureProjectile] = static_cast<uint32_t>(s.creature_projectile);
    w[kCtrlPlayerX] = std::bit_cast<uint32_t>(s.spawn_x);
    w[kCtrlPlayerY] = std::bit_cast<uint32_t>(s.spawn_y);
    w[kCtrlPlayerHp] = std::bit_cast<uint32_t>(4.0f);
    w[kCtrlPlayerFacing] = std::bit_cast<uint32_t>(1.0f);
    w[kCtrlPlayerFlight] = std::bit_cast<uint32_t>(1.0f);
    w[kCtrlPlayerAir] = std::bit_cast<uint32_t>(1.0f);
    w[kCtrlRenderAlpha] = std::bit_cast<uint32_t>(1.0f);
    w[kCtrlGravityScale] = std::bit_cast<uint32_t>(s.gravity_scale);
    return w;
}

}  // namespace kr

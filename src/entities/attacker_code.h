#pragma once
// The attacker word of a hit, stamped into ex8.w of the victim's record: the
// attacker's slot + 1 in the low 12 bits (1 = the player), the tick of the hit
// modulo 2^20 above them, as one uint32.
#include <cstdint>

namespace kr {

inline constexpr uint32_t kAttackerSlotBits = 12;
inline constexpr uint32_t kAttackerSlotMask = (1u << kAttackerSlotBits) - 1;
inline constexpr uint32_t kAttackerTickMask = 0xFFFFF;

// The word for a hit at the tick by the slot; 0 (no attacker) for a slot below 0 or one whose slot + 1 does not fit
// in 12 bits.
constexpr uint32_t attacker_code(int tick, int slot) {
    if (slot < 0 || uint32_t(slot) + 1 > kAttackerSlotMask) return 0;
    return ((uint32_t(tick) & kAttackerTickMask) << kAttackerSlotBits) | (uint32_t(slot) + 1);
}

constexpr uint32_t attacker_slot_plus_one(uint32_t code) { return code & kAttackerSlotMask; }
constexpr uint32_t attacker_tick(uint32_t code) { return code >> kAttackerSlotBits; }

}  // namespace kr

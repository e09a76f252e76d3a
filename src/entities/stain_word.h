#pragma once
// The stain word of a creature's record (ex8.z): one bit per stain in the
// order of kStainNames in the low 6 bits, the tick of the last staining
// (low 24 bits) shifted above them; the bits hold for 900 ticks after it.
#include <array>
#include <cstdint>
#include <string_view>

namespace kr {

inline constexpr std::array<std::string_view, 6> kStainNames = {"WET",   "OILED", "BLOODY",
                                                                "ALCOHOLIC", "SLIMY", "RADIOACTIVE"};
inline constexpr uint32_t kStainBitsMask = 0x3f;
inline constexpr uint32_t kStainTickShift = 8;
inline constexpr uint32_t kStainFreshTicks = 900;
inline constexpr uint32_t kStainTickMask = 0xffffff;

// The stain's bit in the word (1 << its index), 0 for a text that names no stain.
constexpr uint32_t stain_bit(std::string_view name) {
    for (uint32_t i = 0; i < kStainNames.size(); ++i)
        if (kStainNames[i] == name) return 1u << i;
    return 0;
}

// The word's stain bits while they are fresh at the tick, else 0.
constexpr uint32_t fresh_stain_bits(uint32_t word, int tick) {
    return (uint32_t(tick) & kStainTickMask) < (word >> kStainTickShift) + kStainFreshTicks ? word & kStainBitsMask
                                                                                             : 0;
}

// The word after a staining with the bit at the tick: the fresh bits kept, the bit added, the tick stored.
constexpr uint32_t stained_word(uint32_t word, uint32_t bit, int tick) {
    return fresh_stain_bits(word, tick) | bit | ((uint32_t(tick) & kStainTickMask) << kStainTickShift);
}

}  // namespace kr

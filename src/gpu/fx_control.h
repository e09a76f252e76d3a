#pragma once
// The effect control words (fxCtl, binding 38, device-local): word 0 is
// cleared before each unpaused frame's proj_spawn, word 1 holds the screen
// shake; the rest is the kernels' own. kernels/include/fx_control.glsl holds
// the same numbers for the kernels.
#include <cstdint>

namespace kr {

inline constexpr uint64_t kFxControlBytes = 16400;
inline constexpr uint32_t kFxControlWords = kFxControlBytes / 4;

inline constexpr uint32_t kFxControlSpawnWord = 0;  // cleared before proj_spawn
inline constexpr uint32_t kFxControlShakeWord = 1;  // int, 1,500 times the shake strength, not below 0
inline constexpr float kFxControlShakeScale = 1500.0f;

static_assert(kFxControlWords == 4100);

}  // namespace kr

#pragma once
// The gates of the projectile and effect kernels in work63, which run only
// while they have work; kernels/include/fx_gates.glsl describes them.
#include <cstdint>

namespace kr {

inline constexpr uint32_t kWork63FxGatesWord = 2085392;  // after the tile-list builders' gates
inline constexpr uint32_t kFxGateWords = 4;

enum class FxGate : uint32_t { spawn = 0, gather = 1, anims = 2, settle = 3, particles = 4 };
inline constexpr uint32_t kFxGatesPerSet = 5;
inline constexpr uint64_t kFxGateSetBytes = uint64_t(kFxGatesPerSet) * kFxGateWords * 4;

// The gate of `kind` in the set of a frame `ticks` ticks done.
inline constexpr uint64_t fx_gate_offset(FxGate kind, int64_t ticks) {
    return uint64_t(kWork63FxGatesWord) * 4 + uint64_t(ticks & 1) * kFxGateSetBytes +
           uint64_t(kind) * kFxGateWords * 4;
}
// The groups of fx_anims and fx_particles, whose lanes walk their records in
// strides: a CPU driver pays for every group dispatched.
inline constexpr uint32_t kFxAnimGroups = 2;       // 128 lanes over the 1,023 effect-animation instances
inline constexpr uint32_t kFxParticleGroups = 16;  // 1,024 lanes over the 16,384 ring records

// proj_step's records pass, after both sets.
inline constexpr uint64_t kFxGateRecordsOffset = uint64_t(kWork63FxGatesWord) * 4 + 2 * kFxGateSetBytes;

}  // namespace kr

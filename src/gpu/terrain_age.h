#pragma once
// The terrain-age plane (cellLayerB, read back as the second plane of the
// host cell window): the material that rests in a cell in the high 16 bits,
// for how many speed steps it has rested in the low 8 (saturating at 255).
// A cell that moved starts again at 0. kernels/include/terrain_age.glsl holds
// the same layout for the kernels.
#include <cstdint>

namespace kr {

inline constexpr uint32_t kTerrainAgeMaterialShift = 16;
inline constexpr uint32_t kTerrainAgeMask = 0xFF;

inline uint32_t terrain_age_material(uint32_t plane) { return plane >> kTerrainAgeMaterialShift; }
inline uint32_t terrain_age_steps(uint32_t plane) { return plane & kTerrainAgeMask; }

}  // namespace kr

#pragma once
// The cell word of the window grid as the host reads it back, mirrored by the
// kernels' cell_state.glsl: material in bits 0..15, shade in 16..23, the
// flowing-right bit 25 and the burning bit 27.
#include <cstdint>

namespace kr {

inline constexpr uint32_t kCellMaterialMask = 0xFFFFu;
inline constexpr uint32_t kCellShadeShift = 16;
inline constexpr uint32_t kCellShadeMask = 0xFF0000u;
inline constexpr uint32_t kCellFlowRight = 1u << 25;
inline constexpr uint32_t kCellBurning = 1u << 27;

inline uint32_t cell_material(uint32_t cell) { return cell & kCellMaterialMask; }
inline bool cell_burning(uint32_t cell) { return (cell & kCellBurning) != 0; }

}  // namespace kr

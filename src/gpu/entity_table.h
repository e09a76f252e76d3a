#pragma once
// The GPU entity table (ents, copied into entRead every frame): one record of
// 464 bytes per entity slot; slot 0 is the player's.
// kernels/include/entity_table.glsl holds the same numbers for the kernels.
#include <cstdint>

namespace kr {

inline constexpr uint32_t kEntitySlots = 4096;
inline constexpr uint64_t kEntRecordBytes = 464;
inline constexpr uint64_t kEntTableBytes = kEntitySlots * kEntRecordBytes;

}  // namespace kr

#pragma once
// The GPU projectile table: its slots of fixed-size records live in fxState
// from byte 16 and are copied whole into fprojRead every frame, followed by
// the per-frame event records when the particle dump is on.
#include <cstdint>

namespace kr {

inline constexpr uint32_t kProjectileSlots = 32768;
inline constexpr uint64_t kProjectileRecordBytes = 96;
inline constexpr uint64_t kProjectileTableBytes = kProjectileSlots * kProjectileRecordBytes;
// fprojRead with KR_PARTDUMP: the table and 32768 records of 24 bytes more.
inline constexpr uint64_t kProjectileReadWithEventsBytes = kProjectileTableBytes + kProjectileSlots * 24;
inline constexpr uint64_t kProjectileTableOffset = 16;  // in fxState

}  // namespace kr

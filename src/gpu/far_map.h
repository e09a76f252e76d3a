#pragma once
// The far-block map (binding 62) in 32-bit words, and the far block slots of
// farCells. kernels/include/far_map.glsl holds the same numbers.
#include <cstdint>

namespace kr {

inline constexpr uint32_t kFarBlockCells = 64;  // a far block is 64 x 64 cells
inline constexpr uint32_t kFarSlots = 512;
inline constexpr uint32_t kFarMapSide = 48;
inline constexpr uint32_t kFarNewMax = 64;

// Word numbers.
inline constexpr uint32_t kFarMapOriginX = 0;  // map origin in blocks
inline constexpr uint32_t kFarMapOriginY = 1;
inline constexpr uint32_t kFarMapWidth = 2;
inline constexpr uint32_t kFarMapHeight = 3;
inline constexpr uint32_t kFarMapBlocks = 4;  // slot + 1 per map block, row-major, 0 for none
inline constexpr uint32_t kFarMapInFlight = kFarMapBlocks + kFarMapSide * kFarMapSide;  // one per slot
inline constexpr uint32_t kFarMapNewCount = kFarMapInFlight + kFarSlots;
inline constexpr uint32_t kFarMapNewRecords = kFarMapNewCount + 4;  // slot, block x, block y, stored
inline constexpr uint32_t kFarMapWords = kFarMapNewRecords + kFarNewMax * 4;

inline constexpr uint64_t kFarMapBytes = uint64_t(kFarMapWords) * 4;
inline constexpr uint64_t kFarBlockBytes = uint64_t(kFarBlockCells) * kFarBlockCells * 4;
inline constexpr uint64_t kFarCellsBytes = kFarSlots * kFarBlockBytes;

static_assert(kFarMapInFlight == 2308 && kFarMapNewCount == 2820 && kFarMapNewRecords == 2824);
static_assert(kFarMapBytes == 12320 && kFarBlockBytes == 16384 && kFarCellsBytes == 8388608);

}  // namespace kr

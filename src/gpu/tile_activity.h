#pragma once
// The tile-activity region of work63 that the host addresses;
// kernels/include/tile_activity.glsl holds the whole layout for the kernels.
#include <cstdint>

#include "gpu/work63_layout.h"

namespace kr {

// The window's tiles of 32 x 32 cells.
inline constexpr uint32_t kTilesX = 32, kTilesY = 18;
inline constexpr uint32_t kTileCount = kTilesX * kTilesY;
// column_moves walks this many columns a group.
inline constexpr uint32_t kColumnMoveColumns = 8;

// After the effect particles' cell claims, which end at word 1,909,796.
inline constexpr uint32_t kWork63TilesWord = 1909796;
// Written at tick 0: 1 when a reaction's blob may reach kBlobTileReach cells.
inline constexpr uint64_t kWork63WideBlobsOffset = (uint64_t(kWork63TilesWord) + 7) * 4;
inline constexpr uint32_t kBlobTileReach = 30;
// The group counts of the movement passes' and the react phases' indirect
// dispatch: the last tile list built. A list of two passes (column_moves)
// gives kGridW / kColumnMoveColumns groups, or none when it is empty.
inline constexpr uint64_t kWork63TileArgsOffset = (uint64_t(kWork63TilesWord) + 4) * 4;
// One stamp per tile; zero wakes the tile.
inline constexpr uint64_t kWork63TileStampsOffset = (uint64_t(kWork63TilesWord) + 8) * 4;
inline constexpr uint64_t kWork63TileStampsBytes = uint64_t(kTileCount) * 4;
// The group counts of burn's indirect dispatch, after the stamps, the list
// and the react flags and history words.
inline constexpr uint64_t kWork63BurnArgsOffset = (uint64_t(kWork63TilesWord) + 8 + 4 * kTileCount) * 4;

}  // namespace kr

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

// paint's pass_ for a list builder: the list's kind, plus kListPlaceStride
// times the builder's place among the movement lists of its speed step.
inline constexpr int32_t kListOnePass = 1, kListReact = 2, kListTwoPass = 3;
inline constexpr int32_t kListPlaceStride = 8;
inline constexpr int32_t list_builder_pass(int32_t kind, int32_t place) { return kind + kListPlaceStride * place; }

// The builders' gates, after the projectile knockback sums: four words each,
// the group counts first, of the movement list builders at places 1 to 5 of a
// speed step, then of the react list builder. A builder runs over its gate
// while the list before it held a tile.
inline constexpr uint32_t kWork63ListGatesWord = 2085364;
inline constexpr uint32_t kListGateWords = 4;
inline constexpr uint32_t kListGatedPlaces = 5;
inline constexpr uint64_t list_gate_offset(uint32_t place) {
    return (uint64_t(kWork63ListGatesWord) + uint64_t(place - 1) * kListGateWords) * 4;
}
inline constexpr uint64_t kReactListGateOffset = list_gate_offset(kListGatedPlaces + 1);

}  // namespace kr

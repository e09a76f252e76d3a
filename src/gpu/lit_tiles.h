#pragma once
// The tiles the point lights may reach, in work59: the render recording lists
// them with the lights that may reach each, light_cells lights only these and
// render pass 1 lights every other cell by the sky alone.
// kernels/include/lit_tiles.glsl mirrors this layout.
#include <cstdint>

#include "gpu/recording.h"

namespace kr {

// Tiles of 8 x 8 window cells, counted across from the window's first cell.
inline constexpr uint32_t kLitTileSize = 8;
inline constexpr uint32_t kLitTilesAcross = uint32_t(kGridW) / kLitTileSize;
inline constexpr uint32_t kLitTileCount = kLitTilesAcross * (uint32_t(kGridH) / kLitTileSize);

// Word 0 the number of listed tiles, three spare words, one bit per tile
// (tile t at bit t % 32 of word kLitTileMaskWord + t / 32), then an entry per
// listed tile in ascending order: its number and four words with a bit per
// light of the lights buffer (light k at bit k % 32 of word k / 32).
inline constexpr uint32_t kLitTileMaskWord = 4;
inline constexpr uint32_t kLitTileListWord = kLitTileMaskWord + kLitTileCount / 32;
inline constexpr uint32_t kLitTileEntryWords = 5;

}  // namespace kr

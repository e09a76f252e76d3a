#ifndef KR_TILE_ACTIVITY_GLSL
#define KR_TILE_ACTIVITY_GLSL
// Tile activity: the window is cut into 32 x 32-cell tiles (32 x 18 of them),
// and the movement passes run only the tiles where a cell may still change.
// gpu/tile_activity.h mirrors the layout for the host.
//
// Region of work63 (zeroed at tick 0):
//   +0      serial: the number of movement passes listed so far
//   +1      the number of tiles in the list
//   +4..+6  the group counts of the passes' indirect dispatch (16 groups a tile)
//   +8      one stamp per tile: the serial of the last pass in which the tile
//           changed or held a pair that might change; 0 = woken (the list
//           builder stamps it with the coming serial)
//   +584    the list of tiles to run, ascending
//
// A tile runs while it or a neighbour was stamped within the last
// kTileAwakePasses passes. Every kernel that changes a cell word calls
// tile_touch for it; the host wakes every tile by zeroing the stamps.
#include "work63_layout.glsl"

const uint kTileSize = 32u;
const uint kTilesX = kGridW / kTileSize;  // 32
const uint kTilesY = kGridH / kTileSize;  // 18
const uint kTileCount = kTilesX * kTilesY;
// Four frames of movement: every pairing of a cell comes round within them.
const uint kTileAwakePasses = 32u;
// Groups of 32 pair invocations a tile runs in a movement pass.
const uint kTilePairGroups = 16u;

const uint kWork63Tiles = kWork63FxClaimsEnd;  // 1,909,796
const uint kWork63TileSerial = kWork63Tiles;
const uint kWork63TileCount = kWork63Tiles + 1u;
const uint kWork63TileArgs = kWork63Tiles + 4u;
const uint kWork63TileStamps = kWork63Tiles + 8u;
const uint kWork63TileList = kWork63TileStamps + kTileCount;
const uint kWork63TilesEnd = kWork63TileList + kTileCount;  // 1,910,956

uint tile_of_cell(uint i) { return (i / kGridW / kTileSize) * kTilesX + (i % kGridW) / kTileSize; }

// The cell at window index i changed, or may change: its tile and the tiles
// around it run the next movement passes.
void tile_touch(uint i) { work63[kWork63TileStamps + tile_of_cell(i)] = work63[kWork63TileSerial]; }
#endif

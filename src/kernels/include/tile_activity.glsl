#ifndef KR_TILE_ACTIVITY_GLSL
#define KR_TILE_ACTIVITY_GLSL
// Tile activity: the window is cut into 32 x 32-cell tiles (32 x 18 of them),
// and the movement passes, the react phases and burn run only the tiles where
// a cell may still change. gpu/tile_activity.h mirrors the layout for the host.
//
// Region of work63 (zeroed at tick 0):
//   +0      serial: the number of movement passes listed so far
//   +1      the number of tiles in the list
//   +2, +3  the serial when the last and the last but one react lists were built
//   +4..+6  the group counts of the passes' indirect dispatch (a group a tile)
//   +7      written by the host at tick 0: 1 when a reaction's blob may reach
//           kBlobTileReach cells or more, so beyond the tiles that run
//   +8      one stamp per tile: the serial of the last pass in which the tile
//           changed or held a pair that might change; 0 = woken (the list
//           builder stamps it with the coming serial)
//   +584    the list of tiles to run, ascending
//   +1160   one react flag per tile: 1 when a react phase found work that may
//           change a cell, or burn changed a cell or ext word, in this speed
//           step
//   +1736   one react history word per tile: bits 0 and 1 the flags of the
//           last two steps, bits 2 to 5 where the react list leaves it and
//           the tiles left of and above it (kReactListed)
//   +2312   the group counts of burn's indirect dispatch: its list's, or
//           every tile once a reaction has asked for a blob
//   +2316   burn's list, ascending: the react list's tiles, the tiles right
//           of, below and right below one of them, whose cells the blocks of
//           a listed tile reach, and the tiles burn flagged in the last step
//   +2892   one burn flag per tile: 1 when burn changed a terrain age, or
//           only the air bits, in this speed step
//
// A tile runs the movement passes while it or a neighbour was stamped within
// the last kTileAwakePasses passes. Every kernel that changes a cell word
// calls tile_touch for it; the host wakes every tile by zeroing the stamps.
//
// A tile runs a speed step's react phases and burn while it or a neighbour
// was flagged in one of the last two steps, or stamped since the react list
// of the step before last. A step that draws no roll and meets no reaction
// entry in a tile decides everything there by the cells and the frame's
// parity alone: a tile that two steps, one of each parity, left as it was,
// the air bits aside, is left so by every later step until something in or
// beside it changes. The react phases never read the terrain ages: a tile
// whose ages still count runs burn alone. The air bits only decide whether
// fire takes or goes out, which changes a cell, and the air bit a step gives
// a cell follows from its neighbours and the parity alone (react_air.glsl):
// burn gives it to the cells of a tile the react phases left out, and a tile
// whose air bits change from step to step runs burn alone. A blob reaching kBlobTileReach cells or more may change cells beside
// such a tile while burn reads them; where the reaction table holds such
// blobs, changed air bits keep a tile in the react list instead, and burn
// runs every tile in a step that asks for one.
#include "work63_layout.glsl"

const uint kTileSize = 32u;
const uint kTilesX = kGridW / kTileSize;  // 32
const uint kTilesY = kGridH / kTileSize;  // 18
const uint kTileCount = kTilesX * kTilesY;
// Four frames of movement: every pairing of a cell comes round within them.
const uint kTileAwakePasses = 32u;
// column_moves walks this many columns a group; the dispatch over a list of
// two passes has a group for each run of them, or none when no tile is listed.
const uint kColumnMoveColumns = 8u;

const uint kWork63Tiles = kWork63FxClaimsEnd;  // 1,909,796
const uint kWork63TileSerial = kWork63Tiles;
const uint kWork63TileCount = kWork63Tiles + 1u;
const uint kWork63ReactSerial1 = kWork63Tiles + 2u;
const uint kWork63ReactSerial2 = kWork63Tiles + 3u;
const uint kWork63TileArgs = kWork63Tiles + 4u;
const uint kWork63WideBlobs = kWork63Tiles + 7u;
const uint kWork63TileStamps = kWork63Tiles + 8u;
const uint kWork63TileList = kWork63TileStamps + kTileCount;
const uint kWork63ReactFlags = kWork63TileList + kTileCount;
const uint kWork63ReactHistory = kWork63ReactFlags + kTileCount;
const uint kWork63BurnArgs = kWork63ReactHistory + kTileCount;
const uint kWork63BurnList = kWork63BurnArgs + 4u;
const uint kWork63BurnFlags = kWork63BurnList + kTileCount;
const uint kWork63TilesEnd = kWork63BurnFlags + kTileCount;  // 1,913,264
// A blob narrower than this, asked for in a tile where a reaction may fire,
// stays within that tile's neighbours, which all run.
const uint kBlobTileReach = 30u;
// History bits the react list sets: the tile runs the react phases; the tile
// left of it, above it, or above and left of it does not, so the blocks that
// hold the tile's first column, first row or first cell with that tile's
// cells did not run.
const uint kReactListed = 4u;
const uint kReactLeftOut = 8u;
const uint kReactUpOut = 16u;
const uint kReactUpLeftOut = 32u;

uint tile_of_cell(uint i) { return (i / kGridW / kTileSize) * kTilesX + (i % kGridW) / kTileSize; }

// The cell at window index i changed, or may change: its tile and the tiles
// around it run the next movement passes. A kernel that stamps several cells
// may read the serial once and stamp each with it.
uint tile_serial() { return work63[kWork63TileSerial]; }
void tile_stamp(uint i, uint serial) { work63[kWork63TileStamps + tile_of_cell(i)] = serial; }
void tile_touch(uint i) { tile_stamp(i, tile_serial()); }

// Whether `tile` is in the movement list (ascending): a binary search of
// at most 10 rounds.
bool tile_listed(uint tile)
{
    uint count = work63[kWork63TileCount];
    uint lo = 0u, hi = count;
    while (lo < hi) {
        uint mid = (lo + hi) / 2u;
        if (work63[kWork63TileList + mid] < tile)
            lo = mid + 1u;
        else
            hi = mid;
    }
    return lo < count && work63[kWork63TileList + lo] == tile;
}

// Work in `tile` this speed step may change a cell: it and the tiles around
// it run the next two steps' react phases and burn.
void react_touch(uint tile) { work63[kWork63ReactFlags + tile] = 1u; }

// Burn changed a terrain age or only air bits in `tile`: it runs the next
// step's burn.
void burn_touch(uint tile) { work63[kWork63BurnFlags + tile] = 1u; }

// A pass over tiles runs one group a listed tile (the dispatch's group count
// is the list's length): a CPU driver pays for every group it starts, and
// groups as large as a tile cost it far less than many small ones. Invocation
// `local` of the group of `tile`: the invocation of the full-window grid it
// stands for, where a tile spans `span` invocations each way.
uvec2 tile_group_invocation(uint tile, uvec2 local, uint span)
{
    return uvec2((tile % kTilesX) * span + local.x, (tile / kTilesX) * span + local.y);
}
#endif

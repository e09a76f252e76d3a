#ifndef KR_TILE_LIST_GLSL
#define KR_TILE_LIST_GLSL
// Builds the tile list of the next movement pass, or of the next speed step's
// react phases and burn (tile_activity.glsl), in one group of 64 invocations,
// nine tiles each: a tile runs when it or one of its eight neighbours is
// recent. The list is ascending, each invocation's tiles placed by a prefix
// count of the earlier ones, so it never depends on the order in which
// invocations run.
#include "tile_activity.glsl"

const uint kTileListLanes = 64u;
const uint kTilesPerLane = kTileCount / kTileListLanes;  // 9

shared bool tile_hot[kTileCount];
shared uint lane_count[kTileListLanes];

bool tile_recent(int tx, int ty)
{
    if (tx < 0 || ty < 0 || tx >= int(kTilesX) || ty >= int(kTilesY))
        return false;
    return tile_hot[uint(ty) * kTilesX + uint(tx)];
}

// Places the lane's tiles marked in `runs` (n of them) into the list at
// `list` after those of the earlier lanes; the last lane gets the total.
uint place_tiles(uint runs, uint n, uint list)
{
    uint lane = gl_LocalInvocationIndex;
    uint first = lane * kTilesPerLane;
    lane_count[lane] = n;
    memoryBarrierShared();
    barrier();
    uint at = 0u;
    for (uint l = 0u; l < lane; ++l)
        at += lane_count[l];
    for (uint k = 0u; k < kTilesPerLane; ++k) {
        if ((runs & (1u << k)) != 0u)
            work63[list + at++] = first + k;
    }
    memoryBarrierShared();
    barrier();
    return at;
}

// paint's pass_ for a list builder: the list's kind, plus kListPlaceStride
// times the builder's place among the movement lists of its speed step.
const int kListOnePass = 1;
const int kListReact = 2;
const int kListTwoPass = 3;
const int kListPlaceStride = 8;

int list_kind() { return pc.pass_ % kListPlaceStride; }
uint list_place() { return uint(pc.pass_ / kListPlaceStride); }

// The builders' gates in work63 (kWork63ListGates), four words each, the
// group counts first. A movement list that holds no tile leaves every later
// list of its speed step empty, since no pass runs a group until then, so the
// builders after the first of a step run only while the list before them held
// a tile. The react list builder runs while a movement list of the tick held
// a tile or its own last list or burn's did; kernels that change cells between
// the movement passes and the react phases have the host run it regardless.
const uint kListGateWords = 4u;
const uint kListGatedPlaces = 5u;  // places 1 to 5 of a step's six lists
const uint kReactListGate = kWork63ListGates + kListGatedPlaces * kListGateWords;
const uint kReactListBusy = kReactListGate + kListGateWords;  // the react list builder's last verdict

uint list_gate(uint place) { return kWork63ListGates + (place - 1u) * kListGateWords; }

// The gates a movement list of `tiles` tiles leaves for the builders after it.
void raise_list_gates(uint tiles)
{
    uint place = list_place();
    bool busy = tiles != 0u;
    if (place == 0u) {
        for (uint p = 2u; p <= kListGatedPlaces; ++p)
            write_group_counts(list_gate(p), 0u);
        write_group_counts(kReactListGate, busy || work63[kReactListBusy] != 0u ? 1u : 0u);
    } else if (busy) {
        write_group_counts(kReactListGate, 1u);
    }
    if (place < kListGatedPlaces)
        write_group_counts(list_gate(place + 1u), busy ? 1u : 0u);
}

// The list of the tiles beside a recent one (tile_hot filled by every lane)
// and the dispatch's group counts; the react list also marks its tiles in
// their history words and builds burn's list, with the tiles burn flagged in
// the last step.
void list_tiles(bool react)
{
    uint lane = gl_LocalInvocationIndex;
    uint first = lane * kTilesPerLane;
    memoryBarrierShared();
    memoryBarrierBuffer();
    barrier();
    uint runs = 0u, n = 0u;
    for (uint k = 0u; k < kTilesPerLane; ++k) {
        int tx = int((first + k) % kTilesX), ty = int((first + k) / kTilesX);
        bool run = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                run = run || tile_recent(tx + dx, ty + dy);
        if (run) {
            runs |= 1u << k;
            ++n;
        }
    }
    uint at = place_tiles(runs, n, kWork63TileList);
    if (lane == kTileListLanes - 1u) {
        work63[kWork63TileCount] = at;
        write_group_counts(kWork63TileArgs, at);
    }
    if (!react)
        return;
    for (uint k = 0u; k < kTilesPerLane; ++k) {
        tile_hot[first + k] = (runs & (1u << k)) != 0u;
    }
    memoryBarrierShared();
    barrier();
    for (uint k = 0u; k < kTilesPerLane; ++k) {
        uint t = first + k;
        uint tx = t % kTilesX, ty = t / kTilesX;
        uint h = work63[kWork63ReactHistory + t] & 3u;
        h |= tile_hot[t] ? kReactListed : 0u;
        h |= tx > 0u && !tile_hot[t - 1u] ? kReactLeftOut : 0u;
        h |= ty > 0u && !tile_hot[t - kTilesX] ? kReactUpOut : 0u;
        h |= tx > 0u && ty > 0u && !tile_hot[t - kTilesX - 1u] ? kReactUpLeftOut : 0u;
        work63[kWork63ReactHistory + t] = h;
    }
    uint burns = 0u;
    n = 0u;
    for (uint k = 0u; k < kTilesPerLane; ++k) {
        int tx = int((first + k) % kTilesX), ty = int((first + k) / kTilesX);
        bool flagged = work63[kWork63BurnFlags + first + k] != 0u;
        work63[kWork63BurnFlags + first + k] = 0u;
        if (flagged || tile_recent(tx, ty) || tile_recent(tx - 1, ty) || tile_recent(tx, ty - 1) ||
            tile_recent(tx - 1, ty - 1)) {
            burns |= 1u << k;
            ++n;
        }
    }
    at = place_tiles(burns, n, kWork63BurnList);
    if (lane == kTileListLanes - 1u) {
        write_group_counts(kWork63BurnArgs, at);
        work63[kReactListBusy] = work63[kWork63TileCount] + at != 0u ? 1u : 0u;
    }
}

// The list of the next `passes` movement passes, which run over the one
// list: a tile is recent when stamped within kTileAwakePasses passes of the
// first. Woken tiles (stamp 0) take the first pass's serial; the serial
// afterwards is the last pass's.
void build_tile_list(uint passes)
{
    uint first = gl_LocalInvocationIndex * kTilesPerLane;
    uint serial = work63[kWork63TileSerial] + 1u;
    for (uint k = 0u; k < kTilesPerLane; ++k) {
        uint s = work63[kWork63TileStamps + first + k];
        if (s == 0u) {
            s = serial;
            work63[kWork63TileStamps + first + k] = serial;
        }
        tile_hot[first + k] = s + kTileAwakePasses >= serial;
    }
    list_tiles(false);
    if (gl_LocalInvocationIndex == kTileListLanes - 1u) {
        work63[kWork63TileSerial] = serial + passes - 1u;
        uint tiles = work63[kWork63TileCount];
        // The two vertical passes walk whole columns (column_moves).
        if (passes == 2u && tiles != 0u)
            work63[kWork63TileArgs] = kGridW / kColumnMoveColumns;
        raise_list_gates(tiles);
    }
}

// The next speed step's react list: a tile is recent when flagged in one of
// the last two steps, woken, or stamped since the react list before last (a
// stamp of that list's serial may come from a kernel that ran after it).
void build_react_list()
{
    uint first = gl_LocalInvocationIndex * kTilesPerLane;
    uint serial = work63[kWork63TileSerial];
    uint since = work63[kWork63ReactSerial2];
    for (uint k = 0u; k < kTilesPerLane; ++k) {
        uint t = first + k;
        uint h = ((work63[kWork63ReactHistory + t] << 1) | work63[kWork63ReactFlags + t]) & 3u;
        work63[kWork63ReactHistory + t] = h;
        work63[kWork63ReactFlags + t] = 0u;
        uint s = work63[kWork63TileStamps + t];
        tile_hot[t] = h != 0u || s == 0u || s >= since;
    }
    list_tiles(true);
    if (gl_LocalInvocationIndex == kTileListLanes - 1u) {
        work63[kWork63ReactSerial2] = work63[kWork63ReactSerial1];
        work63[kWork63ReactSerial1] = serial;
    }
}
#endif

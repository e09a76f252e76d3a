#ifndef KR_TILE_LIST_GLSL
#define KR_TILE_LIST_GLSL
// Builds the tile list of the next movement pass (tile_activity.glsl) in one
// group of 64 invocations, nine tiles each: a tile runs when it or one of its
// eight neighbours was stamped within kTileAwakePasses passes. Woken tiles
// (stamp 0) take the pass's serial. The list is ascending, each invocation's
// tiles placed by a prefix count of the earlier ones, so it never depends on
// the order in which invocations run.
#include "tile_activity.glsl"

const uint kTileListLanes = 64u;
const uint kTilesPerLane = kTileCount / kTileListLanes;  // 9

shared uint tile_stamp[kTileCount];
shared uint lane_count[kTileListLanes];

bool tile_recent(int tx, int ty, uint serial)
{
    if (tx < 0 || ty < 0 || tx >= int(kTilesX) || ty >= int(kTilesY))
        return false;
    return tile_stamp[uint(ty) * kTilesX + uint(tx)] + kTileAwakePasses >= serial;
}

void build_tile_list()
{
    uint lane = gl_LocalInvocationIndex;
    uint first = lane * kTilesPerLane;
    uint serial = work63[kWork63TileSerial] + 1u;
    for (uint k = 0u; k < kTilesPerLane; ++k) {
        uint s = work63[kWork63TileStamps + first + k];
        if (s == 0u) {
            s = serial;
            work63[kWork63TileStamps + first + k] = serial;
        }
        tile_stamp[first + k] = s;
    }
    memoryBarrierShared();
    memoryBarrierBuffer();
    barrier();
    uint runs = 0u, n = 0u;
    for (uint k = 0u; k < kTilesPerLane; ++k) {
        int tx = int((first + k) % kTilesX), ty = int((first + k) / kTilesX);
        bool run = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                run = run || tile_recent(tx + dx, ty + dy, serial);
        if (run) {
            runs |= 1u << k;
            ++n;
        }
    }
    lane_count[lane] = n;
    memoryBarrierShared();
    barrier();
    uint at = 0u;
    for (uint l = 0u; l < lane; ++l)
        at += lane_count[l];
    for (uint k = 0u; k < kTilesPerLane; ++k) {
        if ((runs & (1u << k)) != 0u)
            work63[kWork63TileList + at++] = first + k;
    }
    if (lane == kTileListLanes - 1u) {
        work63[kWork63TileSerial] = serial;
        work63[kWork63TileCount] = at;
        work63[kWork63TileArgs] = at * kTilePairGroups;
        work63[kWork63TileArgs + 1u] = 1u;
        work63[kWork63TileArgs + 2u] = 1u;
    }
}
#endif

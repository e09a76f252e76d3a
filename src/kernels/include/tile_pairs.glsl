#ifndef KR_TILE_PAIRS_GLSL
#define KR_TILE_PAIRS_GLSL
// The movement passes run over the tile list of tile_activity.glsl: each
// listed tile runs a group for the 512 pairs whose first cell lies in the
// tile (512 of them in every pass), intent's of 512 invocations, one a pair
// (KR_PAIR_GROUP), apply's of 32 that walk 16 pairs each. This maps a tile
// invocation to the pair invocation of the full-window grid (cell_pairs.glsl),
// so a pair is decided the same whichever tiles run.
#include "cell_pairs.glsl"
#include "pass_variant.glsl"
#include "tile_activity.glsl"

#define KR_PAIR_GROUP layout(local_size_x = 512, local_size_y = 1, local_size_z = 1) in;

// Pair invocation q (0..511) of tile `tile` in this pass.
uvec2 tile_pair_invocation(uint tile, uint q, int pass, int frame)
{
    uint x0 = (tile % kTilesX) * kTileSize, y0 = (tile / kTilesX) * kTileSize;
    if (pass == 4 || pass == 5) {
        // 16 pairs in each of the tile's rows: first cells 2k + parity in
        // pass 4; in pass 5 the first halves of the row's blocks, which are 16
        // consecutive values of k (mod the row's 512) as 2d divides 32.
        uint row = y0 + (q >> 4);
        uint k = (x0 >> 1) + (q & 15u);
        if (pass == 5) {
            int d, offset;
            long_pair_cut(int(row), frame, d, offset);
            uint span = uint(d);
            uint s = (x0 - uint(offset)) & (kGridW - 1u);
            uint k0 = (s & (2u * span - 1u)) < span ? (s / (2u * span)) * span + (s & (span - 1u))
                                                    : (s / (2u * span) + 1u) * span;
            k = (k0 + (q & 15u)) & (kGridW / 2u - 1u);
        }
        return uvec2(k + (row & 1u) * (kGridW / 2u), row >> 1);
    }
    // Vertical and diagonal pairs: invocation (x, y) starts on row 2y or 2y + 1.
    return uvec2(x0 + (q & 31u), (y0 >> 1) + (q >> 5));
}

// The pair of tile invocation q (0..511) of this group's tile in this pass,
// from the pass's tile list; false when its second cell lies outside the
// window. The kernels that include this are built once per pass as well
// (gpu/kernel_passes.h).
bool listed_pair_of(uint q, out CellPair pr)
{
    int pass = kernel_pass();
    uint tile = work63[kWork63TileList + gl_WorkGroupID.x];
    return invocation_pair(tile_pair_invocation(tile, q, pass, pc.frame), pass, pc.frame, pr);
}

// This invocation's pair, in a group of 512.
bool listed_pair(out CellPair pr) { return listed_pair_of(gl_LocalInvocationIndex, pr); }
#endif

#ifndef KR_CELL_PAIRS_GLSL
#define KR_CELL_PAIRS_GLSL
// Movement works on disjoint pairs of neighbouring cells. Each of the 8
// passes of a speed step cuts the window into pairs along one direction, so a
// cell belongs to at most one pair per pass: intent decides per pair whether
// its two cells swap, apply swaps them. A swap is a permutation, so movement
// can never duplicate or lose a cell, and no two threads ever claim the same
// cell, which keeps both kernels free of atomics.
//
//   pass 0, 1, 6, 7  vertical pairs (x, y)-(x, y + 1), first cell on even or odd rows
//   pass 2, 3        diagonal pairs (x, y)-(x + s, y + 1), s = +1 and -1 swapped every frame
//   pass 4           horizontal pairs (x, y)-(x + 1, y), parity swapped every frame
//   pass 5           horizontal pairs (x, y)-(x + d, y), d = 2, 4, 8 or 16: each
//                    row is cut into blocks of 2d cells at an offset, and the
//                    first half of a block pairs with the second. d and the
//                    offset change with row and frame, so liquids can level
//                    across a surface many cells per pass while the pairs of a
//                    pass stay disjoint.
#include "common.glsl"

const uint kPairVertical = 0u;
const uint kPairDiagonal = 1u;
const uint kPairHorizontal = 2u;

struct CellPair {
    uint shape;     // kPair*
    ivec2 first;    // the upper (or left) cell
    ivec2 second;   // the lower (or right) cell
    int side;       // horizontal step from first to second (the span of a horizontal pair)
};

// Movement runs one invocation per pair, on a grid of 1024 x 288 pair
// invocations, one for each pair of a pass (kGridW x kGridH / 2 of them). The
// pair of invocation g in this pass; false when its second cell lies outside
// the window. Every pass but 5 pairs its cells from a fixed parity; pass 5
// takes a row's first cells block after block, which wraps round the row once
// as 2d divides its width.

// How pass 5 cuts a row: its pair span d and the offset of its blocks.
void long_pair_cut(int row, int frame, out int d, out int offset)
{
    uint h = uint(row) * 0x9E3779B1u ^ uint(frame) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 13;
    d = 2 << int(h & 3u);
    offset = int(h >> 8) & (2 * d - 1);
}

bool invocation_pair(uvec2 g, int pass, int frame, out CellPair pr)
{
    int flip = frame & 1;
    // Horizontal passes: kGridW / 2 pairs a row, two rows per row of invocations.
    int row = int(2u * g.y) + int(g.x >= kGridW / 2u);
    int k = int(g.x % (kGridW / 2u));
    if (pass == 2 || pass == 3) {
        pr.shape = kPairDiagonal;
        pr.side = ((pass - 2) ^ flip) == 0 ? 1 : -1;
        int parity = (pass - 2) ^ ((frame >> 1) & 1);
        pr.first = ivec2(g.x, 2u * g.y) + ivec2(0, parity);
        pr.second = pr.first + ivec2(pr.side, 1);
    } else if (pass == 4) {
        pr.shape = kPairHorizontal;
        pr.side = 1;
        pr.first = ivec2(2 * k + flip, row);
        pr.second = pr.first + ivec2(1, 0);
    } else if (pass == 5) {
        int d, offset;
        long_pair_cut(row, frame, d, offset);
        pr.shape = kPairHorizontal;
        pr.side = d;
        pr.first = ivec2((offset + (k & (d - 1)) + 2 * d * (k / d)) & int(kGridW - 1u), row);
        pr.second = pr.first + ivec2(d, 0);
    } else {
        pr.shape = kPairVertical;
        pr.side = 0;
        pr.first = ivec2(g.x, 2u * g.y) + ivec2(0, pass & 1);
        pr.second = pr.first + ivec2(0, 1);
    }
    return in_window(pr.second);
}
#endif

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

bool in_window(ivec2 p) { return p.x >= 0 && p.y >= 0 && p.x < int(kGridW) && p.y < int(kGridH); }
uint cell_index(ivec2 p) { return uint(p.y) * kGridW + uint(p.x); }

// The pair that holds cell c in this pass; false when c has no partner
// inside the window. is_first tells whether c is the pair's first cell.
bool cell_pair(ivec2 c, int pass, int frame, out CellPair pr, out bool is_first)
{
    int flip = frame & 1;
    int parity;
    ivec2 step;
    if (pass == 2 || pass == 3) {
        pr.shape = kPairDiagonal;
        pr.side = ((pass - 2) ^ flip) == 0 ? 1 : -1;
        parity = (pass - 2) ^ ((frame >> 1) & 1);
        step = ivec2(pr.side, 1);
        is_first = (c.y & 1) == parity;
    } else if (pass == 4) {
        pr.shape = kPairHorizontal;
        pr.side = 1;
        step = ivec2(1, 0);
        is_first = (c.x & 1) == flip;
    } else if (pass == 5) {
        uint h = uint(c.y) * 0x9E3779B1u ^ uint(frame) * 0x85EBCA77u;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 13;
        int d = 2 << int(h & 3u);
        int offset = int(h >> 8) & (2 * d - 1);
        pr.shape = kPairHorizontal;
        pr.side = d;
        step = ivec2(d, 0);
        is_first = ((c.x + 2 * d - offset) & (2 * d - 1)) < d;
    } else {
        pr.shape = kPairVertical;
        pr.side = 0;
        parity = pass & 1;
        step = ivec2(0, 1);
        is_first = (c.y & 1) == parity;
    }
    pr.first = is_first ? c : c - step;
    pr.second = pr.first + step;
    return in_window(pr.first) && in_window(pr.second);
}
#endif

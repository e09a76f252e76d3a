#pragma once
// Boundary tracing on the lattice of pixel corners (marching squares). Every
// unit edge between a solid and an empty pixel becomes a directed edge with the
// solid pixel on the walker's left as seen on screen; the edges are linked
// into open chains and closed loops of corners. Diagonal contact never joins
// two solid regions.
#include <cstdint>
#include <functional>
#include <vector>

#include "physics/points.h"

namespace kr::phys {

// Solid test of a cell (x, y); asked about cells around the traced area too.
using SolidTest = std::function<bool(int x, int y)>;

enum EdgeDir : int32_t { kDirUp = 0, kDirDown = 1, kDirLeft = 2, kDirRight = 3 };

// One directed unit edge of the boundary, starting at corner (x, y).
struct EdgeRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t dir = 0;
    int32_t next = -1;  // index of the following edge, -1 = none
    uint8_t has_predecessor = 0;
    uint8_t visited = 0;
};

struct EdgeChains {
    std::vector<std::vector<IPoint>> open_chains;   // boundaries cut by the traced area's border
    std::vector<std::vector<IPoint>> closed_loops;  // last corner not repeated
};

// Four bits of corner (x, y): bit 0 pixel (x-1, y-1), bit 1 (x, y-1),
// bit 2 (x-1, y), bit 3 (x, y).
int corner_case_bits(bool up_left, bool up_right, bool down_left, bool down_right);
bool edge_exists(int corner_case, int dir);
// Outgoing direction at a corner reached by an edge of direction `incoming`; -1 = none.
int next_edge_dir(int corner_case, int incoming);

// Traces a w x h area: corners 0..w by 0..h, every edge kept. Only closed
// loops come out when cells outside the area are empty.
EdgeChains trace_edges(const SolidTest& solid, int w, int h);
// The same over a w x h row-major mask (non-zero = solid).
EdgeChains trace_edges(const unsigned char* mask, int w, int h);

// Traces the 64 x 64 world tile at cell origin (x0, y0): corners x0..x0+64 by
// y0..y0+64, keeping only the edges whose midpoint lies inside the tile, so
// each unit edge of the world belongs to exactly one tile.
EdgeChains trace_tile_edges(const SolidTest& solid, int x0, int y0);

}  // namespace kr::phys

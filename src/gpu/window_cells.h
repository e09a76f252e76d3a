#pragma once
// The scripts' and the hooks' questions about the window's cells, answered
// from last frame's cell read-back at its own origin: a cell the read-back
// does not hold (before the first read-back, or beside it after a scroll)
// reads as air. "In the window" is judged against the view origin now, except
// for the material and box lookups, which are the read-back's own.
#include <cstdint>
#include <vector>

#include "gpu/cell_blocks.h"

namespace kr {

// The material index of the read-back cell (x, y); -1 outside the read-back or before the first.
int window_material(const CellTestView& view, int32_t x, int32_t y);

// Whether the read-back holds the whole box [x0, x1] x [y0, y1]; false before the first read-back.
bool window_holds_box(const CellTestView& view, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Every material index below material_count that the read-back holds, once each, in the order met row by row.
std::vector<int> window_materials(const CellTestView& view, size_t material_count);

// Cells of the box [x0, x1] x [y0, y1] inside the window that hold a material other than air and other
// than a gas.
int count_cells_in_box(const CellTestView& view, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

struct RayHit {
    bool hit = false;
    double x = 0, y = 0;  // the last free point on a hit, else the end point
};

// Walks from (x0, y0) to (x1, y1) in steps of at most half a cell and stops at the first cell that lies
// outside the window or blocks (cell_blocks_flask). A non-finite coordinate gives no hit at the end point;
// a ray of more than 2^40 cells is walked on its line only as far as that, which always leaves the window.
RayHit raycast_cells(const CellTestView& view, double x0, double y0, double x1, double y1);

}  // namespace kr

#ifndef KR_ENTITY_BOX_GLSL
#define KR_ENTITY_BOX_GLSL
// Where an entity's collision box lies in the cell window, and what the cells
// there are to it. A box at position p covers the cells [lo, hi): lo =
// floor(p + (box.x, box.z)), hi = floor(p + (box.y, box.w)), world cells
// shifted by the view origin into window cells. Include after pc.glsl,
// bind/cells.glsl and entity_const_table.glsl.
#include "cell_state.glsl"
#include "common.glsl"

struct CellRect {
    ivec2 lo;  // first cell
    ivec2 hi;  // one past the last cell
};

ivec2 window_of(vec2 world) { return ivec2(floor(world)) - ivec2(pc.view_x, pc.view_y); }

CellRect box_cells(vec2 p, vec4 box)
{
    return CellRect(window_of(p + box.xz), window_of(p + box.yw));
}

// The entity class of a window cell's material; outside the window every
// cell is solid, so no box moves into cells the window does not hold.
uint class_at(ivec2 c)
{
    return in_window(c) ? ent_material_class(cell_material(cells[cell_index(c)])) : kEntClassSolid;
}
#endif

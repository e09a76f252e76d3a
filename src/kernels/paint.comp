#version 450
// Kernel "paint": the brush. Every window cell within brush_r of (brush_x,
// brush_y) becomes brush_mat (0 erases). A material the table does not have
// paints nothing. A pass_ of kind 1 (tile_list.glsl), one group, builds the
// tile list of the next movement pass instead, kind 3 the one list of the next
// two, and kind 2 that of the next speed step's react phases and burn: the
// brush is the one small window kernel that runs only now and then, so the
// builders' code costs no other pass anything.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/cellsExt.glsl"
#include "bind/matTables.glsl"
#include "bind/work63.glsl"
#include "cell_edit.glsl"
#include "tile_list.glsl"

KR_WINDOW_GROUP

void main()
{
    if (list_kind() == kListOnePass || list_kind() == kListTwoPass) {
        build_tile_list(list_kind() == kListOnePass ? 1u : 2u);
        return;
    }
    if (list_kind() == kListReact) {
        build_react_list();
        return;
    }
    uint i;
    if (!window_cell(i) || !material_valid(pc.brush_mat))
        return;
    ivec2 d = ivec2(gl_GlobalInvocationID.xy) - ivec2(pc.brush_x, pc.brush_y);
    if (d.x * d.x + d.y * d.y > pc.brush_r * pc.brush_r)
        return;
    put_cell(cells[i], cellsExt[i], uint(pc.brush_mat), window_to_world(gl_GlobalInvocationID.xy));
    tile_touch(i);
}

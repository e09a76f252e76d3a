#version 450
// Kernel "sky_cols": one invocation per window column walks down from the top
// of the window and leaves in work47 how much sky light reaches each cell.
// Light enters with the grid's exposure at the column's top (the host's grid,
// which knows what lies above the window) and is thinned by every cell it
// passes: solids and powders stop most of it, liquids some, gases and fire a
// little, so cave mouths fade into darkness instead of cutting off. Open air
// scatters light back in, toward the grid's exposure at the cell, so the
// shade under an overhang fills in while a cave deep down stays dark. Only
// the columns the picture shows are walked, and only down to its last row,
// since no cell reads the light of a cell below it.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/sky.glsl"
#include "bind/work47.glsl"
#include "bind/ctrl.glsl"
#include "bind/matTables.glsl"
#include "cell_state.glsl"
#include "render_view.glsl"
#include "fire_rules.glsl"

KR_RECORD_GROUP

const float kAirScatter = 0.1;

// The light left after one cell; -1 for open air.
float passes_light(uint cell, uint n)
{
    uint m = cell_material(cell);
    if (m == 0u || m >= n)
        return -1.0;
    uint flags = mats[3u * m].y;
    uint kind = flags & kKindMask;
    if (kind == kKindEmpty)
        return -1.0;
    if (kind == kKindStatic || kind == kKindPowder)
        return (flags & 0x80u) != 0u ? 0.93 : 0.86;
    if (kind == kKindLiquid)
        return 0.965;
    return 0.995;
}

void main()
{
    view_init();
    uint x = gl_GlobalInvocationID.x;
    ivec2 first = view.first - 2, last = first + view.size + 4;
    if (x >= kGridW || int(x) < first.x || int(x) >= last.x)
        return;
    uint rows = uint(clamp(last.y, 0, int(kGridH)));
    uint n = material_count();
    float light = sky_exposure(ivec2(pc.view_x + int(x), pc.view_y));
    for (uint y = 0u; y < rows; ++y) {
        uint i = y * kGridW + x;
        work47[4u + i] = floatBitsToUint(light);
        float through = passes_light(cells[i], n);
        if (through < 0.0)
            light += (sky_exposure(ivec2(pc.view_x + int(x), pc.view_y + int(y))) - light) * kAirScatter;
        else
            light *= through;
    }
}

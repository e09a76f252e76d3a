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
// since no cell reads the light of a cell below it. The first invocation
// also keeps the sky key (sky_pictures.glsl): when it changed, a new sky
// generation begins and render pass 2 draws the sky layer anew; and the fog
// key (fog_sources.glsl), which tells fog whether to draw its map again.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/sky.glsl"
#include "bind/work47.glsl"
#include "bind/work49.glsl"
#include "bind/work50.glsl"
#include "bind/ctrl.glsl"
#include "bind/matTables.glsl"
#include "cell_state.glsl"
#include "render_view.glsl"
#include "fire_rules.glsl"
#include "sky_pictures.glsl"
#include "fog_sources.glsl"

KR_RECORD_GROUP

const float kAirScatter = 0.1;

// The light left after one cell; -1 for open air.
float passes_light(uint cell, uint n)
{
    uint m = cell_material(cell);
    if (m == 0u || m >= n)
        return -1.0;
    uint flags = mat_flags(m);
    uint kind = flags & kKindMask;
    if (kind == kKindEmpty)
        return -1.0;
    if (kind == kKindStatic || kind == kKindPowder)
        return (flags & 0x80u) != 0u ? 0.93 : 0.86;
    if (kind == kKindLiquid)
        return 0.965;
    return 0.995;
}

void keep_sky_key()
{
    bool same = true;
    for (uint k = 0u; k < kSkyKeyWords; ++k) {
        uint w = sky_key_word(k);
        same = same && work49[kSkyKeyWord + k] == w;
        work49[kSkyKeyWord + k] = w;
    }
    if (!same)
        work49[kSkyGenerationWord] += 1u;
}

// The grid's exposure down one column (sky_exposure of render_view.glsl):
// the four block values around a band of 64 rows are read once per band.
struct ColumnExposure {
    bool gridded;  // else the sky counts as open
    uint grid;
    int bx;
    float tx;
    int rel0;  // row 0's distance below the first block row's centre
};

ColumnExposure column_exposure(uint x)
{
    ColumnExposure e;
    uint g = sky[kSkyBlockWord];
    e.gridded = g != 0u && g + kSkyBlockWords <= uint(sky.length());
    e.grid = e.gridded ? g : 0u;
    ivec2 origin = ivec2(int(sky[e.grid]), int(sky[e.grid + 1u]));
    ivec2 lag = origin - (ivec2(pc.view_x, pc.view_y) >> 6);
    e.gridded = e.gridded && !any(greaterThan(abs(lag), ivec2(1)));
    int rel_x = pc.view_x + int(x) - origin.x * 64 - 32;
    e.bx = rel_x >> 6;
    e.tx = (float(rel_x & 63) + 0.5) / 64.0;
    e.rel0 = pc.view_y - origin.y * 64 - 32;
    return e;
}

// The top and bottom of the band that row y lies in.
vec2 band_edges(ColumnExposure e, uint y)
{
    int by = (e.rel0 + int(y)) >> 6;
    float top = mix(sky_block_exposure(e.grid, ivec2(e.bx, by)), sky_block_exposure(e.grid, ivec2(e.bx + 1, by)), e.tx);
    float bottom = mix(sky_block_exposure(e.grid, ivec2(e.bx, by + 1)),
                       sky_block_exposure(e.grid, ivec2(e.bx + 1, by + 1)), e.tx);
    return vec2(top, bottom);
}

float row_exposure(ColumnExposure e, vec2 band, uint y)
{
    float ty = (float((e.rel0 + int(y)) & 63) + 0.5) / 64.0;
    return e.gridded ? mix(band.x, band.y, ty) : 1.0;
}

void main()
{
    view_init();
    uint x = gl_GlobalInvocationID.x;
    if (x == 0u) {
        keep_sky_key();
        keep_fog_key(material_count());
    }
    ivec2 first = view.first - 2, last = first + view.size + 4;
    if (x >= kGridW || int(x) < first.x || int(x) >= last.x)
        return;
    uint rows = uint(clamp(last.y, 0, int(kGridH)));
    uint n = material_count();
    ColumnExposure e = column_exposure(x);
    float light = row_exposure(e, band_edges(e, 0u), 0u);
    // The bands begin at the same rows in every column.
    for (uint y = 0u; y < rows;) {
        vec2 band = band_edges(e, y);
        uint band_end = min(rows, y + uint(64 - ((e.rel0 + int(y)) & 63)));
        for (; y < band_end; ++y) {
            uint i = y * kGridW + x;
            work47[4u + i] = floatBitsToUint(light);
            float through = passes_light(cells[i], n);
            if (through < 0.0)
                light += (row_exposure(e, band, y) - light) * kAirScatter;
            else
                light *= through;
        }
    }
}

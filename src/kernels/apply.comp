#version 450
// Kernel "apply": carries out what intent decided for each pair of this pass.
// The pair's invocation writes both its cells, so every cell has one
// writer. A swap moves the whole cell (word, ext words and layer A) and
// restarts the terrain age of both cells (terrain_age.glsl). On
// pass 0 of a speed step every cell with a lifetime also ages one step and
// turns to air when it runs out. It runs the tiles of the pass's tile list
// (tile_pairs.glsl) and stamps the tile of every cell it writes.
//
// An invocation walks 16 of its tile's 512 pairs twice: the first walk notes
// the pairs whose intent word asks for something (every pair on pass 0), the
// second carries those out. A CPU driver runs every instruction of a kernel
// for every invocation, so the code of a swap is paid once for the 16 pairs,
// and again only for each further noted pair.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/cellsExt.glsl"
#include "bind/intent.glsl"
#include "bind/work5.glsl"
#include "bind/cellLayerA.glsl"
#include "bind/cellLayerB.glsl"
#include "bind/work63.glsl"
#include "material_record.glsl"
#include "cell_pairs.glsl"
#include "movement_rules.glsl"
#include "tile_pairs.glsl"

const uint kWalkLanes = 32u;
const uint kWalkPairs = 512u / kWalkLanes;
layout(local_size_x = kWalkLanes, local_size_y = 1, local_size_z = 1) in;

// One step of the cell's lifetime; false when the cell has none.
bool age(inout uint cell, inout uvec2 ext) { return age_cell(mat_lifetime(cell_material(cell)), cell, ext); }

// Writes a pair cell back: the word when it changed, the ext words when they did.
void store(uint i, uint cell, uvec2 ext, bool cell_changed, bool ext_changed)
{
    if (cell_changed)
        cells[i] = cell;
    if (ext_changed)
        cellsExt[i] = ext;
    if (cell_changed || ext_changed)
        tile_touch(i);
}

// Carries out the intent word of the pair: on pass 0 (`steps`) its cells age too.
void apply_pair(CellPair pr, bool steps)
{
    uint fi = cell_index(pr.first), si = cell_index(pr.second);
    uint word = intent[fi];
    uint a = cells[fi], b = cells[si];
    bool swap = (word & kIntentSwap) != 0u;
    if ((word & kIntentFlipFirst) != 0u)
        a ^= kCellFlowRight;
    if ((word & kIntentFlipSecond) != 0u)
        b ^= kCellFlowRight;
    uvec2 ea = uvec2(0u), eb = uvec2(0u);
    if (swap || steps) {
        ea = cellsExt[fi];
        eb = cellsExt[si];
    }
    if (swap) {
        if (pr.shape == kPairHorizontal) {
            // What moved keeps moving the same way.
            a = cell_with_flow_right(a, true);
            b = cell_with_flow_right(b, false);
        }
        uint la = cellLayerA[fi];
        cellLayerA[fi] = cellLayerA[si];
        cellLayerA[si] = la;
        // Neither cell rests any more: both terrain ages start again.
        cellLayerB[fi] = 0u;
        cellLayerB[si] = 0u;
        uint t = a;
        a = b;
        b = t;
        uvec2 te = ea;
        ea = eb;
        eb = te;
    }
    bool aged_a = steps && age(a, ea);
    bool aged_b = steps && age(b, eb);
    store(fi, a, ea, word != 0u || aged_a, swap || aged_a);
    store(si, b, eb, word != 0u || aged_b, swap || aged_b);
}

void main()
{
    bool steps = kernel_pass() == 0;
    // Pass 0 pairs every row with the next, so every cell of the window is in
    // a pair when it ages; in the other passes a cell without one does nothing.
    uint noted = 0u;
    for (uint k = 0u; k < kWalkPairs; ++k) {
        CellPair pr;
        if (listed_pair_of(gl_LocalInvocationIndex + kWalkLanes * k, pr) &&
            (steps || intent[cell_index(pr.first)] != 0u))
            noted |= 1u << k;
    }
    for (; noted != 0u; noted &= noted - 1u) {
        CellPair pr;
        listed_pair_of(gl_LocalInvocationIndex + kWalkLanes * uint(findLSB(noted)), pr);
        apply_pair(pr, steps);
    }
}

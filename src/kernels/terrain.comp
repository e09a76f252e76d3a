#version 450
// Kernel "terrain": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/cellsExt.glsl"
#include "bind/areaPool0.glsl"
#include "bind/areaPool1.glsl"
#include "bind/areaPool2.glsl"
#include "bind/areaPool3.glsl"
#include "bind/areaPool4.glsl"
#include "bind/areaPool5.glsl"
#include "bind/matTables.glsl"
#include "bind/matWang.glsl"
#include "bind/cellsPrev.glsl"
#include "bind/cellsExtPrev.glsl"
#include "bind/tileMap.glsl"
#include "bind/probe.glsl"
#include "bind/worldCuts.glsl"
#include "bind/farCells.glsl"
#include "bind/farMap.glsl"
#include "bind/cellLayerA.glsl"
#include "bind/cellLayerAPrev.glsl"
#include "bind/cellLayerB.glsl"
#include "bind/cellLayerBPrev.glsl"
#include "bind/ovr.glsl"
#include "terrain_generate.glsl"
#include "terrain_probe.glsl"
#include "terrain_scroll.glsl"
#include "terrain_far.glsl"

KR_WINDOW_GROUP

const uint kNoStoredCell = 0xFFFFFFFFu;  // the ovr word of a cell the GPU keeps

// Every mode ends in the one call of generated_cell, so the kernel holds a
// single copy of world generation. A window cell that the host restored from
// the world store (its ovr word is not all ones) takes the stored cell instead.
void main()
{
    load_lattice_tables();
    int x = 0, y = 0;
    uint at = 0u;
    bool generate;
    if (pc.shift_mode == kShiftModeProbe) {
        generate = probe_target(x, y, at);
    } else if (pc.shift_mode == kShiftModeFar) {
        generate = far_target(x, y, at);
    } else {
        if (!window_cell(at))
            return;
        generate = pc.shift_mode != kShiftModeScroll || scroll_cell(at);
        x = pc.view_x + int(gl_GlobalInvocationID.x);
        y = pc.view_y + int(gl_GlobalInvocationID.y);
    }
    if (!generate)
        return;
    bool window = pc.shift_mode != kShiftModeProbe && pc.shift_mode != kShiftModeFar;
    if (window && ovr[at] != kNoStoredCell) {
        store_window_cell(at, ovr[at]);
        return;
    }
    uint word = generated_cell(x, y);
    if (pc.shift_mode == kShiftModeProbe)
        answer_generated_probe(at, word);
    else if (pc.shift_mode == kShiftModeFar)
        farCells[at] = word;
    else
        store_window_cell(at, word);
}

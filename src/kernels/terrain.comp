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
#include "terrain_probe.glsl"
#include "terrain_scroll.glsl"

KR_WINDOW_GROUP

void main()
{
    if (pc.shift_mode == kShiftModeProbe) {
        answer_probe();
        return;
    }
    uint i;
    if (!window_cell(i))
        return;
    if (pc.shift_mode == kShiftModeScroll)
        scroll_cell(i);
}

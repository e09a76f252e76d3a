#version 450
// Kernel "render": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/outPix.glsl"
#include "bind/cellsExt.glsl"
#include "bind/matTexels.glsl"
#include "bind/matTexIndex.glsl"
#include "bind/ovr.glsl"
#include "bind/spriteLayer0.glsl"
#include "bind/spriteLayer1.glsl"
#include "bind/spriteLayer2.glsl"
#include "bind/ctrl.glsl"
#include "bind/overlay.glsl"
#include "bind/sky.glsl"
#include "bind/lights.glsl"
#include "bind/matRender.glsl"
#include "bind/work57.glsl"
#include "bind/work59.glsl"
#include "bind/cellLayerA.glsl"
#include "bind/cellLayerB.glsl"
#include "bind/bodyCells.glsl"
#include "bind/matTables.glsl"

KR_WINDOW_GROUP

void main()
{
    uint i;
    if (!window_cell(i))
        return;
}

#version 450
// Kernel "apply": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/cellsExt.glsl"
#include "bind/intent.glsl"
#include "bind/work5.glsl"
#include "bind/cellLayerA.glsl"
#include "bind/cellLayerB.glsl"

KR_WINDOW_GROUP

void main()
{
    uint i;
    if (!window_cell(i))
        return;
}

#version 450
// Kernel "fog": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/matTables.glsl"
#include "bind/sky.glsl"
#include "bind/work50.glsl"
#include "bind/ctrl.glsl"

KR_WINDOW_GROUP

void main()
{
    uint i;
    if (!window_cell(i))
        return;
}

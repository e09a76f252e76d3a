#version 450
// Kernel "sky_cols": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/sky.glsl"
#include "bind/work47.glsl"
#include "bind/work48.glsl"
#include "bind/ctrl.glsl"

KR_WINDOW_GROUP

void main()
{
    uint i;
    if (!window_cell(i))
        return;
}

#version 450
// Kernel "displace": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/cellsExt.glsl"
#include "bind/ents.glsl"
#include "bind/bodyCells.glsl"
#include "bind/work5.glsl"

KR_WINDOW_GROUP

void main()
{
    uint i;
    if (!window_cell(i))
        return;
}

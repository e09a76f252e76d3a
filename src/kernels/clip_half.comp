#version 450
// Kernel "clip_half": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/outPix.glsl"
#include "bind/work58.glsl"
#include "bind/work60.glsl"

KR_WINDOW_GROUP

void main()
{
    uint i;
    if (!window_cell(i))
        return;
}

#version 450
// Copies the window's cell words into cellsPrev: the reference pass for the
// cost of one full-window kernel.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/cellsPrev.glsl"

KR_WINDOW_GROUP

void main()
{
    uint i;
    if (!window_cell(i))
        return;
    cellsPrev[i] = cells[i];
}

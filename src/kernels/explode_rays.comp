#version 450
// Kernel "explode_rays": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/cellsExt.glsl"
#include "bind/edits.glsl"
#include "bind/matTables.glsl"
#include "bind/fxState.glsl"
#include "bind/fxXev.glsl"
#include "bind/work39.glsl"
#include "bind/bodyCells.glsl"

KR_RECORD_GROUP

void main()
{
}

#version 450
// Kernel "rigid_burn": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/rigidShapesGpu.glsl"
#include "bind/rigidBodies.glsl"
#include "bind/rigidBodiesAux.glsl"
#include "bind/bodyCells.glsl"
#include "bind/matTables.glsl"
#include "bind/fxXev.glsl"

KR_RECORD_GROUP

void main()
{
}

#version 450
// Kernel "rigid_raster": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/rigidShapesGpu.glsl"
#include "bind/rigidBodies.glsl"
#include "bind/rigidBodiesAux.glsl"
#include "bind/bodyCells.glsl"
#include "bind/cells.glsl"

KR_RECORD_GROUP

void main()
{
}

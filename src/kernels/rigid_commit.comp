#version 450
// Kernel "rigid_commit": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/rigidShapesGpu.glsl"
#include "bind/rigidBodies.glsl"
#include "bind/rigidBodiesAux.glsl"
#include "bind/bodyCells.glsl"
#include "bind/work41.glsl"

KR_RECORD_GROUP

void main()
{
}

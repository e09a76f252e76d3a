#version 450
// Kernel "rigid_frame": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/rigidShapesGpu.glsl"
#include "bind/rigidBodies.glsl"
#include "bind/rigidBodiesAux.glsl"
#include "bind/work41.glsl"
#include "bind/ctrl.glsl"

KR_RECORD_GROUP

void main()
{
}

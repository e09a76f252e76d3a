#version 450
// Kernel "rigid_events": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/rigidBodies.glsl"
#include "bind/rigidBodiesAux.glsl"
#include "bind/fxXev.glsl"
#include "bind/work41.glsl"

KR_RECORD_GROUP

void main()
{
}

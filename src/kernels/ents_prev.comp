#version 450
// Kernel "ents_prev": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/ents.glsl"
#include "bind/entAux.glsl"
#include "bind/work63.glsl"

KR_RECORD_GROUP

void main()
{
}

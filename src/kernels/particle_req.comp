#version 450
// Kernel "particle_req": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/partReq.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/fxState.glsl"
#include "bind/fxCtl.glsl"

KR_RECORD_GROUP

void main()
{
}

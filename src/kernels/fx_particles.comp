#version 450
// Kernel "fx_particles": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/fxTables.glsl"
#include "bind/fxTex.glsl"
#include "bind/fxState.glsl"
#include "bind/fxCtl.glsl"
#include "bind/partReq.glsl"
#include "bind/work63.glsl"

KR_RECORD_GROUP

void main()
{
}

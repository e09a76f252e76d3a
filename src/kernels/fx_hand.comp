#version 450
// Kernel "fx_hand": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/fxTables.glsl"
#include "bind/fxTex.glsl"
#include "bind/fxState.glsl"
#include "bind/fxCtl.glsl"
#include "bind/ents.glsl"
#include "bind/ctrl.glsl"
#include "bind/entInst.glsl"

KR_RECORD_GROUP

void main()
{
}

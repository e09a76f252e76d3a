#version 450
// Kernel "fx_anims": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/fxTables.glsl"
#include "bind/fxTex.glsl"
#include "bind/fxState.glsl"
#include "bind/fxCtl.glsl"
#include "bind/work63.glsl"
#include "bind/spriteLayer0.glsl"

KR_RECORD_GROUP

void main()
{
}

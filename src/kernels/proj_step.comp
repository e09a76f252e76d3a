#version 450
// Kernel "proj_step": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/fxTables.glsl"
#include "bind/fxTex.glsl"
#include "bind/fxState.glsl"
#include "bind/fxXev.glsl"
#include "bind/fxCtl.glsl"
#include "bind/ents.glsl"
#include "bind/ctrl.glsl"
#include "bind/matTables.glsl"
#include "bind/work63.glsl"
#include "bind/LuaTasks.glsl"
#include "bind/hitLiquid.glsl"

KR_RECORD_GROUP

void main()
{
}

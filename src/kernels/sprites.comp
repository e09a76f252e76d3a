#version 450
// Kernel "sprites": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/entTex.glsl"
#include "bind/entInst.glsl"
#include "bind/spriteLayer0.glsl"
#include "bind/spriteLayer1.glsl"
#include "bind/spriteLayer2.glsl"
#include "bind/ents.glsl"
#include "bind/ctrl.glsl"
#include "bind/entAux.glsl"
#include "bind/entConst.glsl"

KR_RECORD_GROUP

void main()
{
}

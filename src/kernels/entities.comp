#version 450
// Kernel "entities": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/ents.glsl"
#include "bind/ctrl.glsl"
#include "bind/entAux.glsl"
#include "bind/entConst.glsl"
#include "bind/entInst.glsl"
#include "bind/bodyCells.glsl"
#include "bind/fxXev.glsl"
#include "bind/hitLiquid.glsl"
#include "bind/matTables.glsl"

KR_RECORD_GROUP

void main()
{
}

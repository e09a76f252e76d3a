#version 450
// Kernel "edits": the bindings it reads and writes, and its group shape.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/cellsExt.glsl"
#include "bind/edits.glsl"
#include "bind/matTables.glsl"
#include "bind/farCells.glsl"
#include "bind/farMap.glsl"
#include "bind/partReq.glsl"
#include "bind/cellLayerA.glsl"
#include "bind/cellLayerB.glsl"

KR_RECORD_GROUP

void main()
{
}

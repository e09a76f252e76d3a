#ifndef KR_TERRAIN_FAR_GLSL
#define KR_TERRAIN_FAR_GLSL
// Far-block mode of the terrain kernel (shift_mode 3): groups (8, 8, new
// blocks), one invocation per cell of a block new this frame. A block whose
// record carries the stored flag keeps the cells the host placed in its slot.
#include "far_map.glsl"

const int kShiftModeFar = 3;

// True, with the world cell and its farCells word, when this invocation's
// cell of a new block is to be generated.
bool far_target(out int x, out int y, out uint at)
{
    uint n = gl_WorkGroupID.z;
    uint r = kFarMapNewRecords + n * 4u;
    uvec2 l = gl_GlobalInvocationID.xy;
    x = int(farMap[r + 1u]) * int(kFarBlockCells) + int(l.x);
    y = int(farMap[r + 2u]) * int(kFarBlockCells) + int(l.y);
    uint slot = farMap[r];
    at = slot * kFarBlockWords + l.y * kFarBlockCells + l.x;
    return n < min(farMap[kFarMapNewCount], kFarNewMax) && slot < kFarSlots && farMap[r + 3u] == 0u;
}
#endif

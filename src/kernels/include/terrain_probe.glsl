#ifndef KR_TERRAIN_PROBE_GLSL
#define KR_TERRAIN_PROBE_GLSL
// Probe mode of the terrain kernel (shift_mode 2): one invocation per probe.
// A cell inside the live window answers with its word and the live bit; a
// cell of a resident far block answers with the block's word (which may have
// been changed since); any other cell answers with the generated world's
// cell, unless no region with a biome map is loaded, when it stays unanswered.
#include "cell_probe.glsl"
#include "far_map.glsl"
#include "terrain_generate.glsl"

bool far_block_cell(int x, int y, out uint word)
{
    word = 0u;
    int mx = (x >> 6) - int(farMap[kFarMapOriginX]);
    int my = (y >> 6) - int(farMap[kFarMapOriginY]);
    int w = min(int(farMap[kFarMapWidth]), int(kFarMapSide));
    int h = min(int(farMap[kFarMapHeight]), int(kFarMapSide));
    if (mx < 0 || my < 0 || mx >= w || my >= h)
        return false;
    uint slot1 = farMap[kFarMapBlocks + uint(my) * kFarMapSide + uint(mx)];
    if (slot1 == 0u || slot1 > kFarSlots)
        return false;
    uint cell = uint(y & 63) * kFarBlockCells + uint(x & 63);
    word = farCells[(slot1 - 1u) * kFarBlockWords + cell];
    return true;
}

// Answers probe i from the live window or a far block; true, with the
// probe's world cell and record, when it is to be answered with a generated
// cell instead.
bool probe_target(out int x, out int y, out uint base)
{
    uint i = gl_WorkGroupID.x * 64u + gl_LocalInvocationIndex;
    base = kProbeHeaderWords + i * kProbeRecordWords;
    x = 0;
    y = 0;
    if (i >= min(probe[0], kProbeMax))
        return false;
    x = int(probe[base]);
    y = int(probe[base + 1u]);
    int wx = x - pc.view_x;
    int wy = y - pc.view_y;
    if (wx >= 0 && wy >= 0 && wx < int(kGridW) && wy < int(kGridH)) {
        probe[base + 2u] = cells[uint(wy) * kGridW + uint(wx)];
        probe[base + 3u] = kProbeAnswered | kProbeLive;
        return false;
    }
    uint word;
    if (far_block_cell(x, y, word)) {
        probe[base + 2u] = word;
        probe[base + 3u] = kProbeAnswered;
        return false;
    }
    return region_has_map();
}

void answer_generated_probe(uint base, uint word)
{
    probe[base + 2u] = word;
    probe[base + 3u] = kProbeAnswered;
}
#endif

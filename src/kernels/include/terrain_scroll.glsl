#ifndef KR_TERRAIN_SCROLL_GLSL
#define KR_TERRAIN_SCROLL_GLSL
// The terrain kernel's scroll mode: the window moved by (shift_x, shift_y)
// cells, so window cell (x, y) now shows what was at (x + shift_x, y + shift_y)
// before. Cells still inside the old window are taken whole (word, ext words
// and both layers) from the copies made before the scroll; the cells that
// come into view are generated as a full refill would make them.
//
// Needs the cells, cellsExt, cellLayerA, cellLayerB bindings and their Prev
// copies.
const int kShiftModeScroll = 1;

// True when window cell i comes into view and is to be generated.
bool scroll_cell(uint i)
{
    ivec2 from = ivec2(gl_GlobalInvocationID.xy) + ivec2(pc.shift_x, pc.shift_y);
    if (from.x >= 0 && from.y >= 0 && from.x < int(kGridW) && from.y < int(kGridH)) {
        uint j = uint(from.y) * kGridW + uint(from.x);
        cells[i] = cellsPrev[j];
        cellsExt[i] = cellsExtPrev[j];
        cellLayerA[i] = cellLayerAPrev[j];
        cellLayerB[i] = cellLayerBPrev[j];
        return false;
    }
    return true;
}
#endif

#ifndef KR_BIND_CELLS_EXT_PREV
#define KR_BIND_CELLS_EXT_PREV
layout(std430, set = 0, binding = 11) buffer CellsExtPrevBuf { uvec2 cellsExtPrev[]; };
#endif

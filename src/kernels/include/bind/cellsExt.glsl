#ifndef KR_BIND_CELLS_EXT
#define KR_BIND_CELLS_EXT
layout(std430, set = 0, binding = 3) buffer CellsExtBuf { uvec2 cellsExt[]; };
#endif

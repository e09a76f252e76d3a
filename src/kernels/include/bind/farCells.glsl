#ifndef KR_BIND_FAR_CELLS
#define KR_BIND_FAR_CELLS
layout(std430, set = 0, binding = 61) buffer FarCellsBuf { uint farCells[]; };
#endif

#ifndef KR_BIND_CELLS
#define KR_BIND_CELLS
layout(std430, set = 0, binding = 0) buffer CellsBuf { uint cells[]; };
#endif

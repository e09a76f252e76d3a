#ifndef KR_BIND_CELLS_PREV
#define KR_BIND_CELLS_PREV
layout(std430, set = 0, binding = 10) buffer CellsPrevBuf { uint cellsPrev[]; };
#endif

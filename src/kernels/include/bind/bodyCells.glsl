#ifndef KR_BIND_BODY_CELLS
#define KR_BIND_BODY_CELLS
layout(std430, set = 0, binding = 40) buffer BodyCellsBuf { uint bodyCells[]; };
#endif

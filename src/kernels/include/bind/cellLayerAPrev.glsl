#ifndef KR_BIND_CELL_LAYER_A_PREV
#define KR_BIND_CELL_LAYER_A_PREV
layout(std430, set = 0, binding = 52) buffer CellLayerAPrevBuf { uint cellLayerAPrev[]; };
#endif

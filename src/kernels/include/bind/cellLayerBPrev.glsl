#ifndef KR_BIND_CELL_LAYER_B_PREV
#define KR_BIND_CELL_LAYER_B_PREV
layout(std430, set = 0, binding = 66) buffer CellLayerBPrevBuf { uint cellLayerBPrev[]; };
#endif

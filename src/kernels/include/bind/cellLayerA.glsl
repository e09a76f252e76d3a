#ifndef KR_BIND_CELL_LAYER_A
#define KR_BIND_CELL_LAYER_A
layout(std430, set = 0, binding = 42) buffer CellLayerABuf { uint cellLayerA[]; };
#endif

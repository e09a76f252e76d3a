#ifndef KR_BIND_CELL_LAYER_B
#define KR_BIND_CELL_LAYER_B
layout(std430, set = 0, binding = 65) buffer CellLayerBBuf { uint cellLayerB[]; };
#endif

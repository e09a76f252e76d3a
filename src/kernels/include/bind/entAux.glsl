#ifndef KR_BIND_ENT_AUX
#define KR_BIND_ENT_AUX
layout(std430, set = 0, binding = 24) buffer EntAuxBuf { uint entAux[]; };
#endif

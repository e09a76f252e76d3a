#ifndef KR_BIND_ENT_INST
#define KR_BIND_ENT_INST
layout(std430, set = 0, binding = 20) buffer EntInstBuf { uint entInst[]; };
#endif

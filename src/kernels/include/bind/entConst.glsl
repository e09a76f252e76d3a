#ifndef KR_BIND_ENT_CONST
#define KR_BIND_ENT_CONST
layout(std430, set = 0, binding = 25) buffer EntConstBuf { uint entConst[]; };
#endif

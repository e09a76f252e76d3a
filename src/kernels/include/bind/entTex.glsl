#ifndef KR_BIND_ENT_TEX
#define KR_BIND_ENT_TEX
layout(std430, set = 0, binding = 19) buffer EntTexBuf { uint entTex[]; };
#endif

#ifndef KR_BIND_MAT_TEX_INDEX
#define KR_BIND_MAT_TEX_INDEX
layout(std430, set = 0, binding = 14) buffer MatTexIndexBuf { uvec4 matTexIndex[]; };
#endif

#ifndef KR_BIND_MAT_TEXELS
#define KR_BIND_MAT_TEXELS
layout(std430, set = 0, binding = 13) buffer MatTexelsBuf { uint matTexels[]; };
#endif

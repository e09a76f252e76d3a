#ifndef KR_BIND_MAT_WANG
#define KR_BIND_MAT_WANG
layout(std430, set = 0, binding = 9) buffer MatWangBuf { vec2 matWang[]; };
#endif

#ifndef KR_BIND_MATS
#define KR_BIND_MATS
layout(std430, set = 0, binding = 1) readonly buffer MatsBuf { uvec4 mats[]; };
#endif

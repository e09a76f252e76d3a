#ifndef KR_BIND_WORK_5
#define KR_BIND_WORK_5
layout(std430, set = 0, binding = 5) buffer Work5Buf { uvec4 work5[]; };
#endif

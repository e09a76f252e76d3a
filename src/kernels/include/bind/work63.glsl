#ifndef KR_BIND_WORK_6_3
#define KR_BIND_WORK_6_3
layout(std430, set = 0, binding = 63) buffer Work63Buf { uint work63[]; };
#endif

#ifndef KR_BIND_WORK_6_0
#define KR_BIND_WORK_6_0
layout(std430, set = 0, binding = 60) buffer Work60Buf { uint work60[]; };
#endif

#ifndef KR_BIND_WORK_3_9
#define KR_BIND_WORK_3_9
layout(std430, set = 0, binding = 39) buffer Work39Buf { uint work39[]; };
#endif

#ifndef KR_BIND_WORK_4_9
#define KR_BIND_WORK_4_9
layout(std430, set = 0, binding = 49) buffer Work49Buf { uint work49[]; };
#endif

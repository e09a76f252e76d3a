#ifndef KR_BIND_WORK_5_9
#define KR_BIND_WORK_5_9
layout(std430, set = 0, binding = 59) buffer Work59Buf { uint work59[]; };
#endif

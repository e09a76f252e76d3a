#ifndef KR_BIND_WORK_5_0
#define KR_BIND_WORK_5_0
layout(std430, set = 0, binding = 50) buffer Work50Buf { uint work50[]; };
#endif

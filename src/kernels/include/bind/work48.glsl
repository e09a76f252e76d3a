#ifndef KR_BIND_WORK_4_8
#define KR_BIND_WORK_4_8
layout(std430, set = 0, binding = 48) buffer Work48Buf { uint work48[]; };
#endif

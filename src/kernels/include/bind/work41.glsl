#ifndef KR_BIND_WORK_4_1
#define KR_BIND_WORK_4_1
layout(std430, set = 0, binding = 41) buffer Work41Buf { uint work41[]; };
#endif

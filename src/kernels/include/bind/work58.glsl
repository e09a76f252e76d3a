#ifndef KR_BIND_WORK_5_8
#define KR_BIND_WORK_5_8
layout(std430, set = 0, binding = 58) buffer Work58Buf { uint work58[]; };
#endif

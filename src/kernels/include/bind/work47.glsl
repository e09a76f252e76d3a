#ifndef KR_BIND_WORK_4_7
#define KR_BIND_WORK_4_7
layout(std430, set = 0, binding = 47) buffer Work47Buf { uint work47[]; };
#endif

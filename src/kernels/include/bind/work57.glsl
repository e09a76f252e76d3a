#ifndef KR_BIND_WORK_5_7
#define KR_BIND_WORK_5_7
layout(std430, set = 0, binding = 57) buffer Work57Buf { uvec2 work57[]; };
#endif

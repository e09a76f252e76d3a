#ifndef KR_BIND_PROBE
#define KR_BIND_PROBE
layout(std430, set = 0, binding = 53) buffer ProbeBuf { uint probe[]; };
#endif

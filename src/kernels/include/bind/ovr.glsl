#ifndef KR_BIND_OVR
#define KR_BIND_OVR
layout(std430, set = 0, binding = 18) buffer OvrBuf { uint ovr[]; };
#endif

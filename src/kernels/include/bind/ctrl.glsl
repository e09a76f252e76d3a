#ifndef KR_BIND_CTRL
#define KR_BIND_CTRL
layout(std430, set = 0, binding = 23) buffer CtrlBuf { uint ctrl[]; };
#endif

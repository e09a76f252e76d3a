#ifndef KR_BIND_FX_CTL
#define KR_BIND_FX_CTL
layout(std430, set = 0, binding = 38) buffer FxCtlBuf { uint fxCtl[]; };
#endif

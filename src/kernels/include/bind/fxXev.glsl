#ifndef KR_BIND_FX_XEV
#define KR_BIND_FX_XEV
layout(std430, set = 0, binding = 37) buffer FxXevBuf { uint fxXev[]; };
#endif

#ifndef KR_BIND_FX_CTL
#define KR_BIND_FX_CTL
#include "fx_control.glsl"
layout(std430, set = 0, binding = 38) buffer FxCtlBuf { uint fxCtl[]; };
#endif

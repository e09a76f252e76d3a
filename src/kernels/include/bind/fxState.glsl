#ifndef KR_BIND_FX_STATE
#define KR_BIND_FX_STATE
layout(std430, set = 0, binding = 36) buffer FxStateBuf { uint fxState[]; };
#endif

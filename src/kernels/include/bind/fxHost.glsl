#ifndef KR_BIND_FX_HOST
#define KR_BIND_FX_HOST
layout(std430, set = 0, binding = 35) buffer FxHostBuf { uint fxHost[]; };
#endif

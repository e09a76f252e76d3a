#ifndef KR_BIND_FX_TEX
#define KR_BIND_FX_TEX
layout(std430, set = 0, binding = 34) buffer FxTexBuf { uint fxTex[]; };
#endif

#ifndef KR_BIND_MAT_RENDER
#define KR_BIND_MAT_RENDER
layout(std430, set = 0, binding = 46) buffer MatRenderBuf { uint matRender[]; };
#endif

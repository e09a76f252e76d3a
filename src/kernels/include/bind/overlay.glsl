#ifndef KR_BIND_OVERLAY
#define KR_BIND_OVERLAY
layout(std430, set = 0, binding = 26) buffer OverlayBuf { uint overlay[]; };
#endif

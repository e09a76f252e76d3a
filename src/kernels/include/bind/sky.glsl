#ifndef KR_BIND_SKY
#define KR_BIND_SKY
layout(std430, set = 0, binding = 44) buffer SkyBuf { uint sky[]; };
#endif

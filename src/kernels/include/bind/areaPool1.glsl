#ifndef KR_BIND_AREA_POOL_1
#define KR_BIND_AREA_POOL_1
layout(std430, set = 0, binding = 7) buffer AreaPool1Buf { uint areaPool1[]; };
#endif

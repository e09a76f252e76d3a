#ifndef KR_BIND_AREA_POOL_0
#define KR_BIND_AREA_POOL_0
layout(std430, set = 0, binding = 6) buffer AreaPool0Buf { uint areaPool0[]; };
#endif

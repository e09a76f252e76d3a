#ifndef KR_BIND_AREA_POOL_3
#define KR_BIND_AREA_POOL_3
layout(std430, set = 0, binding = 12) buffer AreaPool3Buf { uint areaPool3[]; };
#endif

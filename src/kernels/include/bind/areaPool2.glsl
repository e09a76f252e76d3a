#ifndef KR_BIND_AREA_POOL_2
#define KR_BIND_AREA_POOL_2
layout(std430, set = 0, binding = 15) buffer AreaPool2Buf { uint areaPool2[]; };
#endif

#ifndef KR_BIND_AREA_POOL_5
#define KR_BIND_AREA_POOL_5
layout(std430, set = 0, binding = 17) buffer AreaPool5Buf { uint areaPool5[]; };
#endif

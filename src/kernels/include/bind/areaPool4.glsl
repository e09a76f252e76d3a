#ifndef KR_BIND_AREA_POOL_4
#define KR_BIND_AREA_POOL_4
layout(std430, set = 0, binding = 16) buffer AreaPool4Buf { uint areaPool4[]; };
#endif

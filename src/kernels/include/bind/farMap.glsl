#ifndef KR_BIND_FAR_MAP
#define KR_BIND_FAR_MAP
layout(std430, set = 0, binding = 62) buffer FarMapBuf { uint farMap[]; };
#endif

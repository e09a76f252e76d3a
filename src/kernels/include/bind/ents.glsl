#ifndef KR_BIND_ENTS
#define KR_BIND_ENTS
layout(std430, set = 0, binding = 22) buffer EntsBuf { uvec4 ents[]; };
#endif

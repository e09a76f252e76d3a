#ifndef KR_BIND_EDITS
#define KR_BIND_EDITS
layout(std430, set = 0, binding = 27) buffer EditsBuf { uint edits[]; };
#endif

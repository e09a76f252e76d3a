#ifndef KR_BIND_REACT_INDEX
#define KR_BIND_REACT_INDEX
layout(std430, set = 0, binding = 28) readonly buffer ReactIndexBuf { uint reactIndex[]; };
#endif

#ifndef KR_BIND_MAT_TABLES
#define KR_BIND_MAT_TABLES
layout(std430, set = 0, binding = 8) readonly buffer MatTablesBuf { uint matTables[]; };
#endif

#ifndef KR_BIND_FX_TABLES
#define KR_BIND_FX_TABLES
#include "fx_tables.glsl"
layout(std430, set = 0, binding = 33) buffer FxTables { uvec4 ft[]; };
#endif

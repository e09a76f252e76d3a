#ifndef KR_BIND_FX_TABLES
#define KR_BIND_FX_TABLES
layout(std430, set = 0, binding = 33) buffer FxTablesBuf { uvec4 fxTables[]; };
#endif

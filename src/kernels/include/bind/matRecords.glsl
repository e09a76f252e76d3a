#ifndef KR_BIND_MAT_RECORDS
#define KR_BIND_MAT_RECORDS
#include "material_record_size.glsl"
layout(std140, set = 0, binding = 68) uniform MatRecordsBuf { uvec4 matRecords[kMaterialUniformRecords * kMaterialRecordVecs]; };
#endif

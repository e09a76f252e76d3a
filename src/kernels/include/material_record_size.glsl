#ifndef KR_MATERIAL_RECORD_SIZE_GLSL
#define KR_MATERIAL_RECORD_SIZE_GLSL
// A material's GPU record, 12 words (three uvec4), and how many records the
// kernels' uniform copy holds: 1,365 of 48 bytes in 65,536 (data/material_gpu.h
// mirrors them; a table of more materials does not start).
const uint kMaterialRecordWords = 12u;
const uint kMaterialRecordVecs = kMaterialRecordWords / 4u;
const uint kMaterialUniformRecords = 1365u;
#endif

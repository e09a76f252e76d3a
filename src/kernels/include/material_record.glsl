#ifndef KR_MATERIAL_RECORD_GLSL
#define KR_MATERIAL_RECORD_GLSL
// Reads of a material's GPU record: 12 words per material, three uvec4:
// (colour, flags, density, liquid gravity), (viscosity | sticks to ceiling
// << 16, damping, flow speed, gas speed bytes), (lifetime, durability, fire
// word, temperature bytes). The kernels read them from the uniform buffer
// matRecords (binding 68): a uniform read costs a CPU driver half of a
// storage read. It holds kMaterialUniformRecords records, and a table of more
// materials does not start (material_record_size.glsl). The
// storage copy `mats` (binding 1) holds the records and the 8-word tail after
// them; its length gives the material count. Include after bind/mats.glsl.
#include "bind/matRecords.glsl"
#include "cell_state.glsl"

// Vector k (0 to 2) of material m's record.
uvec4 mat_record(uint m, uint k) { return matRecords[m * kMaterialRecordVecs + k]; }

uint mat_flags(uint m) { return mat_record(m, 0u).y; }
uint mat_kind(uint m) { return mat_flags(m) & kKindMask; }
float mat_density(uint m) { return uintBitsToFloat(mat_record(m, 0u).z); }
float mat_liquid_gravity(uint m) { return uintBitsToFloat(mat_record(m, 0u).w); }
uint mat_viscosity(uint m) { return mat_record(m, 1u).x & 0xFFFFu; }
float mat_flow_speed(uint m) { return uintBitsToFloat(mat_record(m, 1u).z); }
// Byte 0 overall gas speed, 1 upwards, 2 sideways, 3 downwards.
uint mat_gas_speed(uint m, uint which) { return (mat_record(m, 1u).w >> (8u * which)) & 0xFFu; }
uint mat_lifetime(uint m) { return mat_record(m, 2u).x; }
float mat_durability(uint m) { return uintBitsToFloat(mat_record(m, 2u).y); }

// Materials in the window: 12 record words each, then the 8-word tail.
uint material_count() { return (uint(mats.length()) - 2u) / 3u; }
// The engine's fire, smoke and steam materials and the count, from the tail.
uvec4 material_tail() { return mats[3u * material_count() + 1u]; }
#endif

#ifndef KR_MATERIAL_RECORD_GLSL
#define KR_MATERIAL_RECORD_GLSL
// Reads of a material's GPU record: 12 words per material, three uvec4 of
// `mats`: (colour, flags, density, liquid gravity), (viscosity | sticks to
// ceiling << 16, damping, flow speed, gas speed bytes), (lifetime, durability,
// fire word, temperature bytes). Include after bind/mats.glsl.
#include "cell_state.glsl"

uint mat_kind(uint m) { return mats[m * 3u].y & kKindMask; }
float mat_density(uint m) { return uintBitsToFloat(mats[m * 3u].z); }
float mat_liquid_gravity(uint m) { return uintBitsToFloat(mats[m * 3u].w); }
uint mat_viscosity(uint m) { return mats[m * 3u + 1u].x & 0xFFFFu; }
float mat_flow_speed(uint m) { return uintBitsToFloat(mats[m * 3u + 1u].z); }
// Byte 0 overall gas speed, 1 upwards, 2 sideways, 3 downwards.
uint mat_gas_speed(uint m, uint which) { return (mats[m * 3u + 1u].w >> (8u * which)) & 0xFFu; }
uint mat_lifetime(uint m) { return mats[m * 3u + 2u].x; }
float mat_durability(uint m) { return uintBitsToFloat(mats[m * 3u + 2u].y); }
#endif

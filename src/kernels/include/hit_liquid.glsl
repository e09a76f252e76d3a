#ifndef KR_HIT_LIQUID_GLSL
#define KR_HIT_LIQUID_GLSL
#include "entity_table.glsl"
// Layout of the hit-liquid policies (binding 67) in words: a 4-word header,
// one 20-word profile per entity slot, then 4 words per projectile type;
// gpu/hit_liquid.h holds the same layout for the host.
const uint kHitLiquidHeaderWords = 4u;
const uint kHitLiquidProfileWords = 20u;
const uint kHitLiquidProjectileWords = 4u;
const uint kHitLiquidProjectileTypes = 512u;
const uint kHitLiquidProjectilesWord = kHitLiquidHeaderWords + kEntitySlots * kHitLiquidProfileWords;
#endif

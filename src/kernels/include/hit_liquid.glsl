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
// Words of a profile.
const uint kBleedMaterials = 0u;  // low 16 bits blood material + 1, high 16 bits spray material + 1
const uint kBleedMultiplier = 1u;
const uint kBleedBloodColour = 2u;
const uint kBleedSprayColour = 3u;
const uint kBleedFlags = 4u;
const uint kBleedBox = 8u;  // x min, x max, y min, y max
const uint kBleedLeakProbability = 12u;
const uint kBleedMinDamageToLeak = 13u;
const uint kBleedScale = 14u;  // x, y
const uint kBleedLeakPressure = 16u;  // min, max
const uint kBleedTrailGap = 18u;
// Bits of the flags word.
const uint kBleedFlagDamageModel = 1u;
const uint kBleedFlagFrozen = 2u;
const uint kBleedFlagHitbox = 4u;
const uint kBleedFlagLeakGently = 8u;
const uint kBleedFlagEmitter = 0x10u;
const uint kBleedFlagTrail = 0x20u;
#endif

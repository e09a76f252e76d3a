#ifndef KR_BIND_HIT_LIQUID
#define KR_BIND_HIT_LIQUID
layout(std430, set = 0, binding = 67) buffer HitLiquidBuf { uint hitLiquid[]; };
#endif

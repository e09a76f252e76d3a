#ifndef KR_BIND_FX_XEV
#define KR_BIND_FX_XEV
#include "projectile_events.glsl"
layout(std430, set = 0, binding = 37) buffer FxXev {
    uint xevCount;
    uint xevZero[3];
    vec4 xev[kProjectileEventsMax];
};
#endif

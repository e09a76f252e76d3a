#ifndef KR_BIND_FX_STATE
#define KR_BIND_FX_STATE
#include "projectile_record.glsl"
#include "fx_event_ring.glsl"
// fcnt: the kernels' own counters; fxFlares: the engine core's light and flare records.
layout(std430, set = 0, binding = 36) buffer FxState {
    uint fcnt[4];
    FProj fprojs[kProjectileSlots];
    FxEvent fxRing[kFxRingRecords];
    uint fxFlares[];
};
#endif

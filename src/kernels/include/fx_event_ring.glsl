#ifndef KR_FX_EVENT_RING_GLSL
#define KR_FX_EVENT_RING_GLSL
// One record of the effect-particle ring in fxState (binding 36), 48 bytes;
// gpu/fx_event_ring.h is the host's copy of the same layout.
struct FxEvent {
    vec2 pos;
    vec2 vel;             // per tick
    float life;           // ticks left; alive while above 0
    float life_at_birth;
    float gravity;        // per tick squared
    uint colour;          // 0xRRGGBB, kFxEventFlagA, kFxEventFlagB
    uint material_word;   // 0 visual, 1 spill particle, the material while waiting (kind 3)
    uint kind;            // 0 in host records
    uint material_plus_one;
    uint kernel_word;     // 0 from the host
};

const uint kFxRingRecords = 16384u;
const uint kFxEventColourMask = 0xffffffu;
const uint kFxEventFlagA = 1u << 24;
const uint kFxEventFlagB = 1u << 25;
const uint kFxEventHostKind = 0u;
const uint kFxEventWaitingKind = 3u;
#endif

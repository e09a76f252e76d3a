#pragma once
// The effect-particle ring in fxState: 16,384 records of 48 bytes that
// fx_particles moves and draws. The kernels write most of them; host writers
// place one-shot records at slots drawn from counters of their own.
// kernels/include/fx_event_ring.glsl holds the same layout for the kernels.
#include <cstddef>
#include <cstdint>

namespace kr {

inline constexpr uint32_t kFxRingRecords = 16384;

// Bits of FxEvent::colour above the 0xRRGGBB colour, chosen by the writer.
inline constexpr uint32_t kFxEventColourMask = 0xffffff;
inline constexpr uint32_t kFxEventFlagA = 1u << 24;
inline constexpr uint32_t kFxEventFlagB = 1u << 25;

// FxEvent::kind: 0 in every host-written record; the kernels use others.
inline constexpr uint32_t kFxEventHostKind = 0;
inline constexpr uint32_t kFxEventWaitingKind = 3;  // a particle waiting to be placed

struct FxEvent {
    float x = 0, y = 0;
    float vx = 0, vy = 0;  // per tick
    float life = 0;        // ticks left; alive while above 0
    float life_at_birth = 0;
    float gravity = 0;  // per tick squared
    uint32_t colour = 0;
    // 0 in visual events, 1 in the material particles of a twin's death
    // spill; while waiting to be placed, the material in bits 0-15.
    uint32_t material_word = 0;
    uint32_t kind = kFxEventHostKind;
    uint32_t material_plus_one = 0;  // 0 in visual events
    uint32_t kernel_word = 0;        // 0 from the host
};

static_assert(sizeof(FxEvent) == 48);
static_assert(offsetof(FxEvent, vx) == 8 && offsetof(FxEvent, life) == 16 && offsetof(FxEvent, gravity) == 24);
static_assert(offsetof(FxEvent, colour) == 28 && offsetof(FxEvent, material_word) == 32);
static_assert(offsetof(FxEvent, kind) == 36 && offsetof(FxEvent, material_plus_one) == 40);
static_assert(offsetof(FxEvent, kernel_word) == 44);

// Host writers take the ring slot from a counter that grows by one per
// record: (counter x 7919 + first) AND 0x3fff. 7919 is odd, so each writer
// visits every slot before it repeats one; the counter may wrap at 2^32
// without breaking that, since 2^14 divides 2^32.
inline constexpr uint32_t kFxRingStep = 7919;
inline constexpr uint32_t kFxRingFirstSlot = 0;       // push_fx_event and the lightning drawing
inline constexpr uint32_t kFxSpillRingFirstSlot = 3;  // the twin-death spill

constexpr uint32_t fx_ring_slot(uint32_t counter, uint32_t first) {
    return (counter * kFxRingStep + first) & (kFxRingRecords - 1);
}

static_assert(fx_ring_slot(0, kFxRingFirstSlot) == 0 && fx_ring_slot(kFxRingRecords, kFxRingFirstSlot) == 0);
static_assert(fx_ring_slot(0, kFxSpillRingFirstSlot) == 3);

}  // namespace kr

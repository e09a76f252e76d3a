#pragma once
// One-shot sparks, pixels and particles written straight into the
// effect-particle ring of fxState (binding 36). push_fx_event and the
// lightning drawing share one counter: record n goes to ring slot
// (n x 7919) AND 0x3fff, overwriting whatever the slot held.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "gpu/fx_event_ring.h"
#include "gpu/projectile_table.h"

namespace kr {

// Byte offset of ring slot i in fxState.
constexpr uint64_t fx_ring_record_offset(uint32_t slot) { return kFxRingOffset + uint64_t(slot) * sizeof(FxEvent); }

// The host's writer of ring records: the shared counter and the upload of
// bytes into fxState. An empty writer drops the records (the counter still counts).
struct FxEventWriter {
    uint32_t counter = 0;  // records written so far
    std::function<void(uint64_t offset, const void* bytes, size_t size)> write_fx_state = {};
};

// Writes the next record of the shared counter: position and velocity per
// tick, life in ticks (also the life at birth), gravity per tick squared,
// colour 0xRRGGBB and the two effect flags in bits 24 and 25.
void push_fx_event(FxEventWriter& writer, double x, double y, double vx, double vy, float life, float gravity,
                   uint32_t colour, bool flag1, bool flag2);

}  // namespace kr

/*
 * Fills one effect record, takes the next ring slot and hands the bytes to the upload callback.
 */
#include "spells/fx_events.h"

namespace kr {

void push_fx_event(FxEventWriter& writer, double x, double y, double vx, double vy, float life, float gravity,
                   uint32_t colour, bool flag1, bool flag2) {
    const uint32_t slot = fx_ring_slot(writer.counter++, kFxRingFirstSlot);
    FxEvent e;
    e.x = float(x);
    e.y = float(y);
    e.vx = float(vx);
    e.vy = float(vy);
    e.life = life;
    e.life_at_birth = life;
    e.gravity = gravity;
    // The colour is masked before the flags are added, so its spare bits cannot set one.
    e.colour = (colour & kFxEventColourMask) | (flag1 ? kFxEventFlagA : 0u) | (flag2 ? kFxEventFlagB : 0u);
    if (writer.write_fx_state) writer.write_fx_state(fx_ring_record_offset(slot), &e, sizeof e);
}

}  // namespace kr

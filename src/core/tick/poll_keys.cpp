// The tick's sample of the keyboard and the mouse buttons, which the scripts'
// input functions read until the next tick.
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"

namespace kr {

void poll_keys_pass(TickContext& tick) {
    FrameState& f = tick.frame;
    if (f.key_source.foreground) poll_keys(f.keys, f.key_source);
}

}  // namespace kr

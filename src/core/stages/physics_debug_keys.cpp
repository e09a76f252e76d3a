/*
 * Turns the window's pending key requests into view flags, then clears them so that each acts
 * once. The collider and dump requests come after the flip, so either one leaves the debug view on
 * even if F3 has just turned it off.
 */
#include "core/stages/physics_debug_keys.h"

#include "bodies/physics_state.h"
#include "core/loop/window_input.h"

namespace kr {

bool take_physics_debug_keys(WindowInput& in, PhysicsState& physics, bool dump_frame) {
    if (in.physics_debug_request) physics.debug_view = !physics.debug_view;
    if (in.collider_request) {
        physics.collider_overlay = !physics.collider_overlay;
        physics.debug_view = true;
    }
    const bool dump = in.physics_dump_request || dump_frame;
    if (dump) physics.debug_view = true;
    in.physics_debug_request = in.collider_request = in.physics_dump_request = false;
    return dump;
}

}  // namespace kr

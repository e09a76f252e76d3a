// The collider overlay over the HUD while the debug view and the overlay are both on.
#include "bodies/physics_state.h"
#include "core/hud/collider_overlay.h"
#include "core/hud/hud_steps.h"
#include "core/loop/hud_state.h"

namespace kr {

void collider_overlay_step(HudContext& c) {
    if (c.physics.debug_view && c.physics.collider_overlay && c.physics.system)
        draw_collider_overlay(c.state.canvas, *c.physics.system, c.view);
}

}  // namespace kr

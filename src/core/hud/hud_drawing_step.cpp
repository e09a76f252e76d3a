// The HUD drawn onto the canvas at the swapchain's size; a polymorphed player
// shows no hand rows.
#include <algorithm>

#include "core/hud/hud_steps.h"
#include "core/loop/frame_state.h"
#include "core/loop/hud_state.h"
#include "core/loop/view_state.h"
#include "ui/draw_hud.h"

namespace kr {

void hud_drawing_step(HudContext& c) {
    OverlayCanvas& canvas = c.state.canvas;
    canvas.width = std::min(c.view.out_w, kOverlayMaxWidth);
    canvas.height = std::min(c.view.out_h, kOverlayMaxHeight);
    if (c.frame.control.polymorphed) clear_hand_rows(c.hud);
    draw_hud(canvas, c.state.assets, c.hud);
}

}  // namespace kr

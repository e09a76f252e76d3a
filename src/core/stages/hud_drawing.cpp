#include "core/stages/hud_drawing.h"

#include "core/loop/frame_state.h"
#include "ui/draw_hud.h"

namespace kr {

void run_hud_drawing_stage(FrameState& f, const UiAssets& assets) {
    draw_hud(f.hud, assets, f.overlay);
    f.hud = HudFrame{};
    // The scripts' debug marks are drawn here as text sprites once those exist.
    f.debug_marks.clear();
}

}  // namespace kr

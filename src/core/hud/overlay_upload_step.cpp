// The clip editor's screen over the HUD when it was open at the frame start,
// then the canvas's changed tiles staged for the overlay, copied by the
// frame's simulation recording.
#include "capture/clip_editor.h"
#include "core/hud/hud_steps.h"
#include "core/loop/frame_state.h"
#include "core/loop/hud_state.h"

namespace kr {

void overlay_upload_step(HudContext& c) {
    if (c.clip_editor) c.clip_editor->draw(c.state.canvas);
    if (!c.overlay_stage) return;
    c.frame.sim.overlay_regions.clear();
    std::vector<OverlayCopy> copies;
    stage_overlay_tiles(c.state.canvas, c.state.staging, c.overlay_stage, copies);
    for (const OverlayCopy& copy : copies) c.frame.sim.overlay_regions.push_back({copy.offset, copy.offset, copy.size});
}

}  // namespace kr

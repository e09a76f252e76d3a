#pragma once
// The frame's "HUD drawing" section: the HUD frame that the frame's logic
// filled becomes the overlay's draw commands, which the render recording
// takes; the HUD frame and the scripts' debug marks last one frame.
namespace kr {

struct FrameState;
struct UiAssets;

void run_hud_drawing_stage(FrameState& f, const UiAssets& assets);

}  // namespace kr

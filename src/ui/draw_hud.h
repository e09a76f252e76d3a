#pragma once
// The HUD of one frame drawn onto the overlay canvas. It reads only the HUD
// frame and the assets, never the engine: every decision about what to show
// was taken when the frame was filled.
#include "ui/hud_assets.h"
#include "ui/hud_frame.h"
#include "ui/overlay_canvas.h"

namespace kr {

// Clears the canvas, picks its font and draws everything; changes only the
// canvas (its pixels, tile flags and font).
void draw_hud(OverlayCanvas& canvas, const HudAssets& assets, const HudFrame& frame);

}  // namespace kr

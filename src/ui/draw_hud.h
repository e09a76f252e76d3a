#pragma once
// The HUD of one frame as draw commands. It reads only the HUD frame and the
// assets, never the engine: every decision about what to show was taken when
// the frame was filled.
#include "ui/draw_list.h"
#include "ui/hud_frame.h"
#include "ui/ui_assets.h"

namespace kr {

// Empties the list, then draws the frame's HUD into it.
void draw_hud(const HudFrame& frame, const UiAssets& assets, DrawList& list);

}  // namespace kr

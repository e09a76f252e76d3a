#pragma once
// The HUD's run-long state: the overlay canvas over its pixel storage (the
// largest window's worth, allocated at start-up), the HUD's pictures and
// fonts, what the overlay upload last staged per tile, the seed text and the
// brush palette.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/hud_assets.h"
#include "ui/overlay_canvas.h"
#include "ui/overlay_staging.h"

namespace kr {

struct HudState {
    std::vector<uint32_t> storage;  // kOverlayWords; the canvas's pixels
    OverlayCanvas canvas;
    HudAssets assets;
    OverlayStaging staging;
    std::string world_text;  // "seed <seed>"
    // The brush palette: the eight required materials' names and opaque colours.
    std::array<std::string, 8> brush_name_texts;
    std::array<const char*, 8> brush_names{};
    std::array<uint32_t, 8> brush_colours{};
};

}  // namespace kr

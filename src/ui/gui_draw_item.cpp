/*
 * Translates a script's GUI item into a HUD command, narrowing its numbers to float and resolving
 * the image path for picture kinds.
 */
#include "ui/gui_draw_item.h"

#include <algorithm>
#include <cmath>

#include "ui/hud_frame.h"
#include "ui/ui_image.h"

namespace kr {

namespace {

// Truncates, so 0.5 gives 127. NaN is caught first because clamp would let it through to the
// integer conversion.
uint32_t channel(double c) { return std::isnan(c) ? 0u : uint32_t(std::clamp(c, 0.0, 1.0) * 255); }

}  // namespace

HudGuiCommand gui_command(const GuiDrawItem& item, UiImageCache& images) {
    HudGuiCommand c;
    c.kind = item.kind;
    c.x = float(item.x);
    c.y = float(item.y);
    c.w = float(item.w);
    c.h = float(item.h);
    c.scale = float(item.scale);
    c.alpha = float(item.alpha);
    c.colour = 0xFF000000u | channel(item.r) << 16 | channel(item.g) << 8 | channel(item.b);
    c.text = item.text;
    if (item.kind != kGuiText) c.image = ui_image(images, item.image);
    return c;
}

}  // namespace kr

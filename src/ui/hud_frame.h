#pragma once
// What the player sees over the world in one frame, as one plain record: the
// frame's logic fills it, draw_hud reads it and nothing else. It lives for one
// frame and owns none of the pictures it points at.
#include <vector>

#include "ui/panel_text.h"

namespace kr {

struct HudFrame {
    std::vector<PanelText> plain_texts;  // world texts turned into screen texts; drawn without shadow
};

}  // namespace kr

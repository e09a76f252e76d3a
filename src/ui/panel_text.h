#pragma once
// One text of the HUD and its panels, placed by whoever fills the HUD frame.
#include <cstdint>
#include <string>

namespace kr {

struct PanelText {
    int32_t x = 0, y = 0;  // top-left corner in window pixels
    std::string text;
    uint32_t colour = 0xFFFFFFFFu;  // 0xAARRGGBB
    int32_t scale = 1;              // integer text scale
};

}  // namespace kr

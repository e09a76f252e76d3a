#pragma once
// The HUD's two integer scales from the window width: the UI scale (pictures,
// boxes, and the scripts' GUI pixel) and the text scale.
#include <cstdint>

namespace kr {

// max(1, round(width x 2.8 / 2000)).
int32_t ui_scale(int32_t window_width);
// max(1, 2u / 3).
int32_t text_scale(int32_t ui_scale);

}  // namespace kr

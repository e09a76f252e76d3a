/*
 * Rounds the scale and keeps it at least 1: 1920 pixels give 2.688, so 3, and text 2.
 */
#include "ui/ui_scale.h"

#include <algorithm>
#include <cmath>

namespace kr {

int32_t ui_scale(int32_t window_width) {
    return std::max<int32_t>(1, int32_t(std::lround(double(window_width) * 2.8 / 2000.0)));
}

int32_t text_scale(int32_t ui_scale) { return std::max<int32_t>(1, (2 * ui_scale) / 3); }

}  // namespace kr

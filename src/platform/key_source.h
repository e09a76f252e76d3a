#pragma once
// Where the keys are read: whether the window has the keyboard, whether a
// virtual key is held at this moment, and whether a mouse button (1 left,
// 2 right, 3 middle) is down.
#include <functional>

namespace kr {

struct KeySource {
    std::function<bool()> foreground = {};
    std::function<bool(int virtual_key)> key_held = {};
    std::function<bool(int button)> button_held = {};
    // The buttons are an automated run's scripted presses: they count without the focus,
    // which a window on a display shared with others may never get.
    bool scripted_buttons = false;
};

}  // namespace kr

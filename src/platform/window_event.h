#pragma once
// One message from the window, in a platform-neutral form.
#include <cstdint>

namespace kr {

enum class WindowEventKind {
    Close,  // the user asked to close the window
    Destroy,
    Size,       // client size changed, or the window was minimised
    SetCursor,  // the pointer entered the window; in_client tells where
    KeyDown,
    KeyUp,
    SysKeyDown,  // F10 and keys pressed with Alt
    Char,        // a typed character
    MouseMove,
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
    Wheel,
    Other,
};

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::Other;
    int key = 0;          // virtual-key code for key events
    bool repeat = false;  // an auto-repeat of a held key
    uint32_t character = 0;
    int x = 0, y = 0;  // client coordinates of mouse events
    int width = 0, height = 0;
    bool minimized = false;
    bool in_client = true;
    int wheel_delta = 0;  // positive away from the user, 120 per notch
};

}  // namespace kr

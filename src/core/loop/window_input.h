#pragma once
// The window procedure over the input state, the flags of other features it
// reads, and the process-wide input state.
#include "platform/window_event.h"
#include "platform/window_input.h"

namespace kr {

// The flags of other features that the window procedure reads.
struct WindowProcContext {
    bool automated = false;
    bool scripted_mouse = false;  // KR_MOUSE places the mouse of an automated run; the pointer is ignored
    bool clip_editor_open = false;
    bool text_field_active = false;
    bool panel_open = false;
    bool f3_held = false;  // F3 is down at the time of the message
};

// What the window layer should do after a message.
struct WindowProcResult {
    bool default_handling = false;
    bool capture_mouse = false;
    bool release_mouse = false;
    bool hide_cursor = false;
};

WindowProcResult main_window_proc(WindowInput& input, const WindowProcContext& context, const WindowEvent& event);

// The process-wide input state and the flags the procedure reads.
WindowInput& window_input();
WindowProcContext& window_proc_context();

}  // namespace kr

#pragma once
// The frame loop's camera work: the free-camera keys and the KR_FREECAM
// schedule in the world-store stage, and the camera stage that moves the view.
#include <optional>

#include "core/stages/camera.h"
#include "ui/screen_messages.h"

namespace kr {

struct ViewState;
struct FrameState;
struct FrameClock;
struct RunOptions;
struct WindowInput;

// The frame's free-camera requests are consumed and the messages printed and
// posted on the screen; a teleport the keys ask for is handed back for the
// caller to carry out.
std::optional<TeleportRequest> run_free_camera_controls(ViewState& view, const FrameClock& clock, WindowInput& in,
                                                        const RunOptions& options, bool player_present,
                                                        ScreenMessages& messages);

// What the camera stage reads besides the view, the frame and the window input.
struct CameraSources {
    bool castprobe = false;
    bool automated = false;
    bool player_present = false;
    double player_x = 0, player_y = 0;  // the GPU's player position of last frame
    bool foreground = false;            // the window has the keyboard
    int horizontal = 0, vertical = 0;   // the held arrow or WASD keys, -1, 0 or 1
    double wait_ms = 0;                 // this frame's wait for the GPU and the image (KR_CAMTRACE)
    bool trace = false;                 // KR_CAMTRACE
};

// Moves the view (this frame's move in view.camera_move) and the sub-cell
// render offset, and prints the KR_CAMTRACE line of an interactive run.
void run_camera_stage(ViewState& view, const FrameState& frame, const WindowInput& in, const CameraSources& src);

}  // namespace kr

#pragma once
// The camera over the 1024 x 576 cell window: it follows the player with a
// look-ahead toward the mouse, can be held by scripts or driven by the keys
// as a free camera, and moves the view origin by whole cells, at most 16 per
// axis per tick. A sub-cell render offset smooths the picture between ticks.
// Pure: the frame loop hands in the frame's input and applies the results.
#include <optional>
#include <string>

namespace kr {

inline constexpr int kCameraMaxShift = 16;  // cells per axis per tick
inline constexpr int kFreeCameraStartSpeed = 6;
inline constexpr int kFreeCameraEndless = 1073741824;  // frame count when KR_FREECAM names none

// KR_FREECAM: from frame `start` on the free camera is switched on, and for
// `count` frames it scrolls by (dx, dy) each tick.
struct FreeCameraSchedule {
    int start = 0;
    int dx = 0, dy = 0;
    int count = kFreeCameraEndless;
};

struct CameraState {
    float cam_x = 0, cam_y = 0;
    float cam_prev_x = 0, cam_prev_y = 0;  // before this tick's move
    // Set by the scripts' camera calls.
    bool scripted = false;
    double target_x = 0, target_y = 0;
    bool free_camera = false;
    int free_speed = kFreeCameraStartSpeed;  // cells per tick
    std::optional<FreeCameraSchedule> schedule;
    int scripted_shift_x = 0, scripted_shift_y = 0;  // the schedule's shift this frame
    double render_dx = 0, render_dy = 0;
};

// "%d:%d:%d:%d" (start frame, dx, dy, optional frame count). Text with fewer
// than three numbers is reported on standard error and gives no schedule.
std::optional<FreeCameraSchedule> parse_free_camera_schedule(const char* text);

// Camera at the spawn point and the spawn at the window centre.
void start_camera(CameraState& cam, double spawn_x, double spawn_y, int& view_x, int& view_y);
// A teleport to (x, y) moves camera, previous camera and view at once.
void move_camera_with_teleport(CameraState& cam, double x, double y, int& view_x, int& view_y);

// The scripts' camera calls. Freeing the camera holds it where it is until a
// position is set.
void set_camera_free(CameraState& cam, bool free);
void set_camera_pos(CameraState& cam, double x, double y);

struct FreeCameraInput {
    int frame = 0;
    bool toggle_request = false;    // F2
    int speed_request = 0;          // -1 for [, +1 for ], 0 for neither
    bool teleport_request = false;  // T
    bool castprobe = false;
    bool player_present = false;
    bool mouse_known = false;
    double mouse_world_x = 0, mouse_world_y = 0;
};

struct TeleportRequest {
    double x = 0, y = 0;
    std::string message;  // for the on-screen message log
};

struct FreeCameraControls {
    std::optional<std::string> speed_message;
    std::optional<TeleportRequest> teleport;  // the caller runs teleport_to
};

// The frame's free-camera keys and the KR_FREECAM schedule, before the camera stage.
FreeCameraControls free_camera_controls(CameraState& cam, const FreeCameraInput& in);

// The speed ladder: from the highest entry not above the speed, one entry
// down (direction < 0) or up, staying on the ladder.
int step_free_camera_speed(int speed, int direction);

struct CameraInput {
    bool castprobe = false;
    bool tick_due = false;
    bool player_control = false;  // a player, castprobe mode and no free camera
    bool wand_dialog_open = false;
    bool mouse_known = false;
    int mouse_x = 0, mouse_y = 0;  // window pixels
    int client_width = 0, client_height = 0;
    double pixels_per_cell = 2;
    double player_x = 0, player_y = 0;  // the GPU's player position of last frame
    bool foreground = false;
    int horizontal = 0, vertical = 0;  // key axes, -1, 0 or 1
    bool refill = false;               // the whole window is generated anew this frame
};

struct CameraMove {
    int shift_x = 0, shift_y = 0;          // the view moved by this
    int gpu_shift_x = 0, gpu_shift_y = 0;  // the cell grid scrolls by this
    bool scrolled = false;                 // the cell grid scrolls
};

// The look-ahead toward the mouse, at most 70 cells across and 40 down or up.
void camera_look_ahead(const CameraInput& in, double& look_x, double& look_y);

// One frame of the camera; it moves only in castprobe mode on a due tick.
CameraMove move_camera(CameraState& cam, const CameraInput& in, int& view_x, int& view_y);

struct RenderOffsetInput {
    bool castprobe = false;
    bool player_control = false;
    bool automated = false;
    bool refill = false;
    double alpha = 1;  // the fixed step's interpolation factor
    int view_x = 0, view_y = 0;
};

// The sub-cell offset of the picture, within 3 cells; 0 unless the player's
// camera is followed in an interactive run.
void update_render_offset(CameraState& cam, const RenderOffsetInput& in);

struct CameraTraceFrame {
    int frame = 0;
    double wait_ms = 0;  // waiting for the GPU and the swapchain image
    double dt_ms = 0;    // since the previous trace line
    bool tick_due = false;
    double alpha = 1;
    int view_x = 0;
    double player_x = 0;
};

// The KR_CAMTRACE line of a frame, newline included.
std::string camera_trace_line(const CameraState& cam, const CameraTraceFrame& f);

}  // namespace kr

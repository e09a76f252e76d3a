/*
 * Fills the camera functions' input structs from the frame loop's state, runs them and stores or
 * reports the results. run_free_camera_controls can flip the free camera and sets the schedule's
 * shift, so it belongs before run_camera_stage in a frame. run_camera_stage moves the view first,
 * then derives the render offset and the trace line from the moved view.
 */
#include "core/stages/camera_stage.h"

#include <chrono>
#include <cstdio>

#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/loop/window_input.h"
#include "core/startup/run_options.h"
#include "gpu/window_cell.h"

namespace kr {

std::optional<TeleportRequest> run_free_camera_controls(ViewState& view, const FrameClock& clock, WindowInput& in,
                                                        const RunOptions& options, bool player_present,
                                                        ScreenMessages& messages) {
    FreeCameraInput f;
    f.frame = clock.tick;
    f.toggle_request = in.free_camera_request;
    f.speed_request = in.free_camera_speed_request;
    f.teleport_request = in.teleport_request;
    f.castprobe = options.castprobe;
    f.player_present = player_present;
    f.mouse_known = in.mouse_moved;
    // The mouse's world cell under the window's scale and crop.
    f.mouse_world_x = view.view_x + window_to_cell(view.crop_x, view.scale, in.mouse_x);
    f.mouse_world_y = view.view_y + window_to_cell(view.crop_y, view.scale, in.mouse_y);
    // Each request acts once: left set, the toggle would flip the free camera again on the next
    // call.
    in.free_camera_request = false;
    in.free_camera_speed_request = 0;
    in.teleport_request = false;
    FreeCameraControls out = free_camera_controls(view.camera, f);
    if (out.speed_message) {
        std::printf("%s\n", out.speed_message->c_str());
        post_screen_message(messages, *out.speed_message);
    }
    if (out.teleport) {
        std::printf("%s\n", out.teleport->message.c_str());
        post_screen_message(messages, out.teleport->message);
    }
    // A member of a local is not moved implicitly on return; the explicit move avoids copying the
    // message.
    return std::move(out.teleport);
}

void run_camera_stage(ViewState& view, const FrameState& frame, const WindowInput& in, const CameraSources& src) {
    CameraInput c;
    c.castprobe = src.castprobe;
    c.tick_due = frame.clock.tick_due;
    c.player_control = src.player_present && src.castprobe && !view.camera.free_camera;
    c.mouse_known = in.mouse_moved;
    c.mouse_x = in.mouse_x;
    c.mouse_y = in.mouse_y;
    c.client_width = view.out_w;
    c.client_height = view.out_h;
    c.pixels_per_cell = view.scale;
    c.player_x = src.player_x;
    c.player_y = src.player_y;
    c.foreground = src.foreground;
    if (c.foreground) {
        c.horizontal = src.horizontal;
        c.vertical = src.vertical;
    }
    c.refill = frame.sim.regenerate;
    view.camera_move = move_camera(view.camera, c, view.view_x, view.view_y);

    RenderOffsetInput r;
    r.castprobe = src.castprobe;
    r.player_control = c.player_control;
    r.automated = src.automated;
    r.refill = c.refill;
    r.alpha = frame.clock.render_alpha;
    // Read after move_camera, since the offset is measured against the moved view; the old origin
    // would put the picture off by this tick's shift.
    r.view_x = view.view_x;
    r.view_y = view.view_y;
    update_render_offset(view.camera, r);

    if (!src.trace || !src.castprobe || src.automated) return;
    const auto now = std::chrono::steady_clock::now();
    // A default time point means that no line has been printed yet. The first line then reports a
    // dt of 0 instead of the time since the clock's epoch.
    if (view.trace_last == std::chrono::steady_clock::time_point{}) view.trace_last = now;
    CameraTraceFrame t;
    t.frame = frame.clock.tick;
    t.wait_ms = src.wait_ms;
    t.dt_ms = std::chrono::duration<double, std::milli>(now - view.trace_last).count();
    t.tick_due = frame.clock.tick_due;
    t.alpha = frame.clock.render_alpha;
    t.view_x = view.view_x;
    t.player_x = c.player_x;
    // The time was taken before the output, so the cost of printing counts toward the next line's
    // dt.
    view.trace_last = now;
    std::fputs(camera_trace_line(view.camera, t).c_str(), stdout);
}

}  // namespace kr

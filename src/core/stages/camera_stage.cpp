#include "core/camera_stage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/engine_state.h"
#include "core/window_cell.h"
#include "core/window_input.h"
#include "core/world_streaming_step.h"
#include "gpu/ctrl_record.h"
#include "platform/virtual_keys.h"

namespace kr {

namespace {

// The mouse's world cell under the window's scale and crop.
void mouse_world(const Engine& e, const WindowInput& in, double& x, double& y) {
    x = e.view_x + window_to_cell(e.crop_x, e.scale, in.mouse_x);
    y = e.view_y + window_to_cell(e.crop_y, e.scale, in.mouse_y);
}

int key_axis(const Window& w, int minus_a, int minus_b, int plus_a, int plus_b) {
    const bool minus = w.key_held_now(minus_a) || w.key_held_now(minus_b);
    const bool plus = w.key_held_now(plus_a) || w.key_held_now(plus_b);
    return int(plus) - int(minus);
}

}  // namespace

void run_free_camera_controls(Engine& e, WindowInput& in) {
    FreeCameraInput f;
    f.frame = e.clock.tick;
    f.toggle_request = in.free_camera_request;
    f.speed_request = in.free_camera_speed_request;
    f.teleport_request = in.teleport_request;
    f.castprobe = e.options.castprobe;
    f.player_present = e.player_present;
    f.mouse_known = in.mouse_moved;
    mouse_world(e, in, f.mouse_world_x, f.mouse_world_y);
    in.free_camera_request = false;
    in.free_camera_speed_request = 0;
    in.teleport_request = false;
    const FreeCameraControls out = free_camera_controls(e.camera, f);
    if (out.speed_message) std::printf("%s\n", out.speed_message->c_str());
    if (out.teleport) {
        std::printf("%s\n", out.teleport->message.c_str());
        teleport_player(e, out.teleport->x, out.teleport->y);
    }
}

void run_camera_step(Engine& e, const WindowInput& in, double wait_ms) {
    CameraInput c;
    c.castprobe = e.options.castprobe;
    c.tick_due = e.clock.tick_due;
    c.player_control = e.player_present && e.options.castprobe && !e.camera.free_camera;
    c.mouse_known = in.mouse_moved;
    c.mouse_x = in.mouse_x;
    c.mouse_y = in.mouse_y;
    c.client_width = e.out_w;
    c.client_height = e.out_h;
    c.pixels_per_cell = e.scale;
    const auto* ctrl = static_cast<const float*>(e.mapped.ctrlPtr);
    c.player_x = ctrl[kCtrlPlayerX];
    c.player_y = ctrl[kCtrlPlayerY];
    c.foreground = e.window->is_foreground();
    if (c.foreground) {
        c.horizontal = key_axis(*e.window, vk::Left, 'A', vk::Right, 'D');
        c.vertical = key_axis(*e.window, vk::Up, 'W', vk::Down, 'S');
    }
    c.refill = e.sim_frame.regenerate;
    e.camera_move = camera_step(e.camera, c, e.view_x, e.view_y);
    restore_stored_cells(e, e.camera_move.gpu_shift_x, e.camera_move.gpu_shift_y);

    RenderOffsetInput r;
    r.castprobe = e.options.castprobe;
    r.player_control = c.player_control;
    r.automated = e.options.automated();
    r.refill = c.refill;
    r.alpha = e.clock.render_alpha;
    r.view_x = e.view_x;
    r.view_y = e.view_y;
    update_render_offset(e.camera, r);
    auto* ctrl_out = static_cast<float*>(e.mapped.ctrlPtr);
    ctrl_out[kCtrlCamOffsetX] = float(e.camera.render_dx);
    ctrl_out[kCtrlCamOffsetY] = float(e.camera.render_dy);

    static const bool trace = std::getenv("KR_CAMTRACE") != nullptr;
    if (!trace || !e.options.castprobe || e.options.automated()) return;
    static std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    const auto now = std::chrono::steady_clock::now();
    CameraTraceFrame t;
    t.frame = e.clock.tick;
    t.wait_ms = wait_ms;
    t.dt_ms = std::chrono::duration<double, std::milli>(now - last).count();
    t.tick_due = e.clock.tick_due;
    t.alpha = e.clock.render_alpha;
    t.view_x = e.view_x;
    t.player_x = c.player_x;
    last = now;
    std::fputs(camera_trace_line(e.camera, t).c_str(), stdout);
}

}  // namespace kr

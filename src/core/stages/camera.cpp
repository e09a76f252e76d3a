/*
 * Keeps a floating-point camera centre and a whole-cell view origin in step. follow eases the
 * camera, move_camera rounds it and shifts the view by the limited difference, and
 * update_render_offset turns what is left over into a sub-cell offset. free_camera_controls has to
 * run before move_camera in a frame, because it sets the schedule's shift that move_camera
 * applies. The previous camera position is kept so that drawing can interpolate between ticks.
 */
#include "core/stages/camera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace kr {

namespace {

constexpr int kHalfW = 512, kHalfH = 288;  // the window centre relative to the view origin
constexpr std::array<int, 8> kSpeedLadder = {1, 2, 3, 4, 6, 8, 12, 16};

// Making the previous position equal to the current one leaves nothing to interpolate, so the
// picture jumps instead of sliding. The view's centre is passed apart from the camera because a
// teleport sets the two to different heights.
void place_camera(CameraState& cam, double cx, double cy, double centre_x, double centre_y, int& view_x, int& view_y) {
    cam.cam_x = cam.cam_prev_x = float(cx);
    cam.cam_y = cam.cam_prev_y = float(cy);
    view_x = int(centre_x) - kHalfW;
    view_y = int(centre_y) - kHalfH;
}

double interpolated(float prev, float cur, double alpha) { return prev + (double(cur) - prev) * alpha; }

// Eases toward the target: 10 % of the way when near, up to 40 % from 250 cells on.
void follow(CameraState& cam, double target_x, double target_y) {
    cam.cam_prev_x = cam.cam_x;
    cam.cam_prev_y = cam.cam_y;
    const double dx = target_x - cam.cam_x, dy = target_y - cam.cam_y;
    // The longer axis sets one rate for both axes, so the camera heads straight for the target. At
    // 175 cells t is 0.5 and k is 0.25, a step of 43.75 cells.
    const double t = std::clamp((std::max(std::fabs(dx), std::fabs(dy)) - 100) / 150, 0.0, 1.0);
    const double k = 0.1 + 0.3 * t;
    cam.cam_x = float(cam.cam_x + dx * k);
    cam.cam_y = float(cam.cam_y + dy * k);
}

}  // namespace

std::optional<FreeCameraSchedule> parse_free_camera_schedule(const char* text) {
    if (!text) return std::nullopt;
    FreeCameraSchedule s;
    // Three numbers are enough; a missing fourth leaves count at its endless default.
    if (std::sscanf(text, "%d:%d:%d:%d", &s.start, &s.dx, &s.dy, &s.count) < 3) {
        std::fprintf(stderr, "KR_FREECAM: expected start:dx:dy or start:dx:dy:count, got \"%s\"\n", text);
        return std::nullopt;
    }
    return s;
}

void start_camera(CameraState& cam, double spawn_x, double spawn_y, int& view_x, int& view_y) {
    place_camera(cam, spawn_x, spawn_y, spawn_x, spawn_y, view_x, view_y);
}

// The camera goes 6 cells above the point, the same height at which move_camera follows the
// player.
void move_camera_with_teleport(CameraState& cam, double x, double y, int& view_x, int& view_y) {
    place_camera(cam, x, y - 6, x, y, view_x, view_y);
}

void set_camera_free(CameraState& cam, bool free) {
    cam.scripted = free;
    if (free) {
        cam.target_x = cam.cam_x;
        cam.target_y = cam.cam_y;
    }
}

void set_camera_pos(CameraState& cam, double x, double y) {
    cam.target_x = x;
    cam.target_y = y;
}

int step_free_camera_speed(int speed, int direction) {
    int index = 0;
    // A speed between two entries counts as the lower one: 5 is taken as 4, so a step up gives 6
    // and a step down 3.
    for (int i = 0; i < int(kSpeedLadder.size()); ++i)
        if (kSpeedLadder[i] <= speed) index = i;
    index = std::clamp(index + (direction < 0 ? -1 : 1), 0, int(kSpeedLadder.size()) - 1);
    return kSpeedLadder[index];
}

FreeCameraControls free_camera_controls(CameraState& cam, const FreeCameraInput& in) {
    FreeCameraControls out;
    if (in.toggle_request) cam.free_camera = !cam.free_camera;
    // Cleared on each call so that scrolling ends with the schedule's last frame.
    cam.scripted_shift_x = cam.scripted_shift_y = 0;
    if (cam.schedule) {
        const FreeCameraSchedule& s = *cam.schedule;
        // Switched on at the start frame alone, so a later toggle by key stays in force.
        if (in.frame == s.start) cam.free_camera = true;
        // 64 bits: the endless count would overflow the end frame.
        if (in.frame >= s.start && int64_t(in.frame) < int64_t(s.start) + s.count) {
            cam.scripted_shift_x = s.dx;
            cam.scripted_shift_y = s.dy;
        }
    }
    // Zero has to be kept out here, since step_free_camera_speed would take it as a step up.
    if (in.speed_request != 0) {
        cam.free_speed = step_free_camera_speed(cam.free_speed, in.speed_request);
        out.speed_message = "free camera speed " + std::to_string(cam.free_speed) + " cells per frame";
    }
    if (in.teleport_request && cam.free_camera && in.castprobe && in.player_present && in.mouse_known) {
        TeleportRequest t;
        t.x = in.mouse_world_x;
        t.y = in.mouse_world_y;
        t.message = "teleported to " + std::to_string(int(t.x)) + ", " + std::to_string(int(t.y));
        out.teleport = std::move(t);
    }
    return out;
}

void camera_look_ahead(const CameraInput& in, double& look_x, double& look_y) {
    look_x = look_y = 0;
    if (!in.mouse_known) return;
    // At 2 pixels per cell, a mouse 200 pixels right of the middle is 100 cells away and gives 35
    // cells; the limit of 70 is reached at 400 pixels.
    look_x = std::clamp((in.mouse_x - in.client_width / 2) / in.pixels_per_cell * 0.35, -70.0, 70.0);
    look_y = std::clamp((in.mouse_y - in.client_height / 2) / in.pixels_per_cell * 0.35, -40.0, 40.0);
}

CameraMove move_camera(CameraState& cam, const CameraInput& in, int& view_x, int& view_y) {
    CameraMove out;
    // Between ticks the previous position must stay as it is, because update_render_offset still
    // interpolates from it.
    if (!in.castprobe || !in.tick_due) return out;
    int sx = 0, sy = 0;
    // The open dialog stops the camera. Without the copy to the previous position, the last step
    // would be interpolated again after every tick.
    if (in.player_control && in.wand_dialog_open) {
        cam.cam_prev_x = cam.cam_x;
        cam.cam_prev_y = cam.cam_y;
    } else if (in.player_control) {
        double look_x, look_y;
        camera_look_ahead(in, look_x, look_y);
        if (cam.scripted)
            follow(cam, cam.target_x, cam.target_y);
        else
            follow(cam, in.player_x + look_x, in.player_y - 6 + look_y);
        // Measured from the view's present centre rather than from this tick's step, so rounding
        // errors do not add up and a distance cut off by the limit below is made up on later
        // ticks.
        sx = int(std::lround(cam.cam_x)) - view_x - kHalfW;
        sy = int(std::lround(cam.cam_y)) - view_y - kHalfH;
    } else if (in.foreground) {
        sx = in.horizontal * cam.free_speed;
        sy = in.vertical * cam.free_speed;
    }
    // The schedule replaces the keys even outside its frames, where its shift is 0.
    if (cam.free_camera && cam.schedule) {
        sx = cam.scripted_shift_x;
        sy = cam.scripted_shift_y;
    }
    // A view 40 cells behind a resting camera catches up in three ticks: 16, 16 and 8.
    out.shift_x = std::clamp(sx, -kCameraMaxShift, kCameraMaxShift);
    out.shift_y = std::clamp(sy, -kCameraMaxShift, kCameraMaxShift);
    view_x += out.shift_x;
    view_y += out.shift_y;
    if (!in.refill) {
        out.gpu_shift_x = out.shift_x;
        out.gpu_shift_y = out.shift_y;
    }
    // A refilled window is generated at the new view, so no cells leave it.
    out.scrolled = out.gpu_shift_x != 0 || out.gpu_shift_y != 0;
    return out;
}

void update_render_offset(CameraState& cam, const RenderOffsetInput& in) {
    cam.render_dx = cam.render_dy = 0;
    if (!in.castprobe || !in.player_control || in.automated || in.refill) return;
    // With the camera going from 600 to 602 and alpha 0.5, the interpolated position is 601; the
    // view's centre is already at 602, so the offset is -1. The limit of 3 applies when the view
    // lags far behind.
    cam.render_dx = std::clamp(interpolated(cam.cam_prev_x, cam.cam_x, in.alpha) - (in.view_x + kHalfW), -3.0, 3.0);
    cam.render_dy = std::clamp(interpolated(cam.cam_prev_y, cam.cam_y, in.alpha) - (in.view_y + kHalfH), -3.0, 3.0);
}

std::string camera_trace_line(const CameraState& cam, const CameraTraceFrame& f) {
    char line[2048];  // room for five doubles of any finite size
    std::snprintf(line, sizeof line,
                  "cam %d wait %.2f dt %.2f tick %d alpha %.3f camX %.3f view %d camDX %.3f player %.3f%c", f.frame,
                  f.wait_ms, f.dt_ms, f.tick_due ? 1 : 0, f.alpha, interpolated(cam.cam_prev_x, cam.cam_x, f.alpha),
                  f.view_x, cam.render_dx, f.player_x, '\n');
    return line;
}

}  // namespace kr

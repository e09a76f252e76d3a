#pragma once
// Where the window looks: the view origin, the camera and this frame's move,
// and the output picture's size, scale and crop.
#include <chrono>

#include "core/stages/camera.h"

namespace kr {

struct ViewState {
    int view_x = 0, view_y = 0;  // world cell at the window's top-left
    CameraState camera;
    CameraMove camera_move;    // this frame's view shift
    int out_w = 0, out_h = 0;  // the frame's output size (swapchain extent)
    double scale = 1, crop_x = 0, crop_y = 0;
    std::chrono::steady_clock::time_point trace_last{};  // the previous KR_CAMTRACE line
};

}  // namespace kr

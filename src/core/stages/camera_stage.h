#pragma once
// The frame loop's camera work: the free-camera keys and the KR_FREECAM
// schedule in the world-store stage, and the camera step that moves the
// view and brings stored cells back into the cells that came into view.
namespace kr {

struct Engine;
struct WindowInput;

void run_free_camera_controls(Engine& e, WindowInput& in);
// wait_ms: this frame's wait for the GPU and the swapchain image (KR_CAMTRACE).
void run_camera_step(Engine& e, const WindowInput& in, double wait_ms);

}  // namespace kr

#pragma once
// The scripts' camera, mouse and screen: the scripted camera target and flag,
// the mouse in world cells and in GUI units, the screen and text sizes in GUI
// units, the cell window as the camera's bounds, and the screen shake.
namespace kr {

struct EntityHostHooks;
struct RuntimeCallbacks;
struct ViewState;
struct WindowInput;
struct GpuWriteContext;
struct GpuBuffer;

// The GUI scale of a client width: the nearest integer to width x 2.8 / 2000, at least 1.
int gui_scale(int client_width);

// Where the shake word goes: the effect control words, through the frame's writes.
struct ShakeTarget {
    GpuWriteContext& upload;
    GpuBuffer& fx_control;
};

void attach_camera_hooks(ViewState& view, const WindowInput& input, const ShakeTarget& shake, EntityHostHooks& hooks,
                         RuntimeCallbacks& callbacks);

}  // namespace kr

#pragma once
// The scripts' camera, mouse and screen: the scripted camera target and flag,
// the mouse in world cells and in GUI units, the screen and text sizes in GUI
// units, the cell window as the camera's bounds, and the screen shake.
namespace kr {

struct BitmapFont;
struct EntityHostHooks;
struct RuntimeCallbacks;
struct ViewState;
struct WindowInput;
struct GpuWriteContext;
struct GpuBuffer;

// Where the shake word goes: the effect control words, through the frame's writes.
struct ShakeTarget {
    GpuWriteContext& upload;
    GpuBuffer& fx_control;
};

// Texts are measured with the HUD's white font when its texture loaded.
void attach_camera_hooks(ViewState& view, const WindowInput& input, const ShakeTarget& shake,
                         const BitmapFont& white_font, EntityHostHooks& hooks, RuntimeCallbacks& callbacks);

}  // namespace kr

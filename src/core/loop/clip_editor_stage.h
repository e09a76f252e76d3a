#pragma once
// The clip work of the frame start: F9 and KR_CLIPTEST save a clip folder;
// F11 and KR_GIFEDIT open the clip editor, which then gets the frame's keys,
// clicks and wheel while the game stands still.
namespace kr {

struct Engine;
struct WindowInput;

// Returns whether the editor is open at the frame start: then no tick runs
// and its screen is drawn over the HUD this frame.
bool clip_editor_stage(Engine& e, WindowInput& in);

}  // namespace kr

#pragma once
// The player's steps of the frame's world-store stage, over the engine: the
// control words of the frame, then, after the camera, the brush and the
// castprobe arena props.
namespace kr {

struct Engine;
struct ReadBacks;
struct WindowInput;

// Toggles, scripted mouse, movement, unsticking, spinning items, kick, aim and
// fire, written into the control block; after the fixed step, before the camera.
void run_player_control_step(Engine& e, WindowInput& in, const ReadBacks& reads);
// The frame's brush stroke into `FrameState::brush`, then the castprobe arena
// props; after the camera.
void run_brush_and_arena_step(Engine& e, const WindowInput& in, const ReadBacks& reads);

}  // namespace kr

#pragma once
// The player's stages in the frame's "world store" section: the control
// words of the frame, then, after the camera, the brush and the castprobe
// arena props.
#include <cstdint>

namespace kr {

class AudioClient;
class MaterialTable;
class RigidBodyTable;
struct Engine;
struct EntityWorldState;
struct FrameState;
struct ReadBacks;
struct RunOptions;
struct ViewState;
struct WindowInput;

// The player's control of the frame (toggles, scripted mouse, movement,
// unsticking, spinning items, kick, aim and fire) written into the control
// block `ctrl`, then the landing of a kick due this tick (`bodies` null: none
// pushed); after the fixed step, before the camera.
void player_control_stage(FrameState& f, EntityWorldState& ent, const ViewState& view, const RunOptions& options,
                          const MaterialTable& materials, uint32_t* ctrl, WindowInput& in, const ReadBacks& reads,
                          AudioClient& audio, RigidBodyTable* bodies);
// The frame's brush stroke into `FrameState::brush`, then the castprobe arena
// props; after the camera.
void brush_and_arena_stage(Engine& e, const WindowInput& in, const ReadBacks& reads);

}  // namespace kr

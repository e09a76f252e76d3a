#pragma once
// The frame's walk of last frame's GPU events over the engine's states, under
// "command recording (other)" before the simulation is recorded.
namespace kr {

struct Engine;

// Runs the walk when the CPU moves the rigid bodies (KR_GPU_RIGID not set), a
// tick ran this frame and the cells have been read back at least once.
void gpu_events_stage(Engine& e);

}  // namespace kr

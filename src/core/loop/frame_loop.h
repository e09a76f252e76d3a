#pragma once
// The frame loop: one picture per iteration, a simulation tick when the fixed
// step has one due, until the window closes or a run limit is reached.
namespace kr {

struct Engine;

void frame_loop(Engine& e);

// After the loop: waits for the device and releases the GPU buffers; the
// other objects go with the engine, in reverse order of creation.
void shut_down(Engine& e);

}  // namespace kr

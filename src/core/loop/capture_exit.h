#pragma once
// The capture subsystem's end of a run, after the device has gone idle and
// before the GPU buffers go: the recorder finishes what it still reads from
// the capture buffers and the clip folders being written, then the window's
// cells join the world store and the world file is saved.
namespace kr {

struct Engine;

void end_capture(Engine& e);

}  // namespace kr

#pragma once
// The frame loop's own state: the fixed-step clock, the push constants, the
// two recordings' state across frames, the render switches and the timers.
#include <chrono>
#include <vector>

#include "core/loop/frame_clock.h"
#include "core/recording/render_recording.h"
#include "core/recording/simulation_recording.h"
#include "gpu/gpu_write.h"
#include "gpu/push_constants.h"

namespace kr {

// The GPU writes of the frame's logic, batched from the end of start-up on
// and recorded at the head of the frame's simulation.
struct FrameUploads {
    bool batching = false;
    std::vector<PendingUpload> pending;
    GpuWriteContext context;  // over the two above and the engine's GpuContext
};

struct FrameState {
    FrameUploads uploads;
    FrameClock clock;
    PC pc;
    SimulationFrame sim;
    RenderFrame render;
    RenderSwitches render_switches;
    bool time_limit_passed = false;
    bool perf_request = false;
    std::chrono::steady_clock::time_point loop_start, last_time, title_time;
};

}  // namespace kr

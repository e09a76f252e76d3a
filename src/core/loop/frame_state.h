#pragma once
// The frame loop's own state: the fixed-step clock, the push constants, the
// two recordings' state across frames, the render switches and the timers.
#include <chrono>

#include "core/loop/frame_clock.h"
#include "core/recording/render_recording.h"
#include "core/recording/simulation_recording.h"
#include "gpu/push_constants.h"

namespace kr {

struct FrameState {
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

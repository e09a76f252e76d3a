#pragma once
// The run's measurements: the KR_PROFILE sums, the CPU frame profiler and the
// times of start-up and the first frame.
#include <memory>

#include "capture/frame_profiler.h"
#include "core/diagnostics/run_profile.h"
#include "core/diagnostics/start_timing.h"

namespace kr {

struct Diagnostics {
    RunProfile profile;
    std::unique_ptr<FrameProfiler> profiler;
    StartTiming start;
};

}  // namespace kr

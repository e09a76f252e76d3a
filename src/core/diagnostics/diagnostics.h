#pragma once
// The run's measurements: the KR_PROFILE sums and the CPU frame profiler.
#include <memory>

#include "capture/frame_profiler.h"
#include "core/diagnostics/run_profile.h"

namespace kr {

struct Diagnostics {
    RunProfile profile;
    std::unique_ptr<FrameProfiler> profiler;
};

}  // namespace kr

#pragma once
// KR_PROFILE: sums of the GPU sections 0 to 7 and of four CPU spans of the
// frame, and the summary that automated runs print at their end; also the two
// smoothed frame times every run keeps.
#include <array>
#include <chrono>
#include <cstdio>

#include "gpu/timestamps.h"

namespace kr {

struct RunProfile {
    bool on = false;  // KR_PROFILE set
    std::array<double, 8> gpu_sums{};
    int gpu_frames = 0;
    std::array<double, 4> cpu_sums{};
    int cpu_frames = 0;
    // Stamps at "input + camera", "game logic (other)", "HUD drawing",
    // "command recording (other)" and "submit + present".
    std::array<std::chrono::steady_clock::time_point, 5> cpu_stamps{};
    double gpu_ms = 0;             // GPU time of the latest finished frame
    double smoothed_gpu_ms = 0;    // smooth_sample of those
    double smoothed_frame_ms = 0;  // time between two passes of the loop
};

// v = 0.9 v + 0.1 s, and s itself while v is exactly 0.
void smooth_sample(double& value, double sample);

// From the third frame on, with the main stamps read: sections 0 to 7 into the sums.
void add_gpu_sample(RunProfile& profile, const GpuIntervals& intervals);
// Takes CPU stamp `index` (0 to 4) when profiling is on.
void take_cpu_stamp(RunProfile& profile, int index);
// At "submit + present" from the third frame on: the four spans between the stamps.
void add_cpu_spans(RunProfile& profile, int tick);

// The GPU lines (only when a GPU frame was counted) and, for a --frames run
// with a CPU frame counted, the CPU line.
void print_run_profile(const RunProfile& profile, bool cpu_line, std::FILE* out);

}  // namespace kr

/*
 * Adds up GPU section times and CPU spans over a run and prints their averages per frame. Each
 * side has its own frame count, because a frame may add to one and not the other. With profiling
 * off the sums and stamps stay untouched, so the summary prints nothing.
 */
#include "core/diagnostics/run_profile.h"

namespace kr {

namespace {

// In the order of gpu_sums, which the summary walks with the same index.
constexpr const char* kSummaryLabels[8] = {"cell movement passes", "entities", "displace",       "rigid bodies",
                                           "reactions+burn",       "sprites",  "projectiles+fx", "render+copy"};

}  // namespace

// Zero stands for "no sample yet", so the average starts at the first sample instead of creeping
// up from 0. From 20, a sample of 30 gives 18 + 3 = 21.
void smooth_sample(double& value, double sample) { value = value == 0 ? sample : 0.9 * value + 0.1 * sample; }

void add_gpu_sample(RunProfile& profile, const GpuIntervals& intervals) {
    if (!profile.on) return;
    for (size_t i = 0; i < profile.gpu_sums.size(); ++i) profile.gpu_sums[i] += intervals[i];
    ++profile.gpu_frames;
}

void take_cpu_stamp(RunProfile& profile, int index) {
    if (profile.on && index >= 0 && index < static_cast<int>(profile.cpu_stamps.size()))
        profile.cpu_stamps[index] = std::chrono::steady_clock::now();
}

void add_cpu_spans(RunProfile& profile, int tick) {
    if (!profile.on || tick <= 2) return;
    // Five stamps bound four spans, so i + 1 ends at 4. All five must have been taken in this
    // frame, or a span would mix two frames.
    for (size_t i = 0; i < profile.cpu_sums.size(); ++i)
        profile.cpu_sums[i] +=
            std::chrono::duration<double, std::milli>(profile.cpu_stamps[i + 1] - profile.cpu_stamps[i]).count();
    ++profile.cpu_frames;
}

void print_run_profile(const RunProfile& profile, bool cpu_line, std::FILE* out) {
    if (profile.gpu_frames > 0) {
        for (size_t i = 0; i < profile.gpu_sums.size(); ++i)
            std::fprintf(out, "  %-24s %.3f ms%c", kSummaryLabels[i], profile.gpu_sums[i] / profile.gpu_frames, '\n');
        std::fprintf(out, "  whole frame on the GPU   %.3f ms, between frames %.3f ms%c", profile.smoothed_gpu_ms,
                     profile.smoothed_frame_ms, '\n');
    }
    if (cpu_line && profile.cpu_frames > 0) {
        const double n = profile.cpu_frames;
        std::fprintf(out, "  CPU: input+camera %.2f, game logic %.2f, HUD %.2f, commands %.2f ms%c",
                     profile.cpu_sums[0] / n, profile.cpu_sums[1] / n, profile.cpu_sums[2] / n, profile.cpu_sums[3] / n,
                     '\n');
    }
}

}  // namespace kr

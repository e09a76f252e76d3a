#pragma once
// When the "submit + present" stage writes a performance report (F10,
// KR_PERF_AT, the profiler's slow-frame flag) and the line that describes the run.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "capture/frame_profiler.h"

namespace kr {

// The run as the report's header line describes it.
struct PerfSituation {
    uint32_t seed = 0;
    int frame = 0;                               // the tick
    std::optional<std::array<float, 2>> player;  // control block words 12 and 13
    int view_x = 0, view_y = 0;
    int width = 0, height = 0;  // output size
    int speed = 1;
    bool paused = false;
};

// "mode castprobe, seed %u, frame %d, player (%.0f, %.0f), view (%d, %d),
// window %dx%d, simulation speed x%d%s", at most 511 characters.
std::string perf_summary_line(const PerfSituation& situation);

// KR_PERF_AT as a frame number, when it holds one.
std::optional<int> perf_report_frame(const char* text);

// After the counters are stored: a frame equal to `perf_at` sets `request`;
// a pending request (reason "F10") or else the profiler's slow flag
// ("automatic: a slow frame") writes a report into `folder` and clears the
// request. Prints "performance report: <path>" and returns the same text
// for the on-screen messages; a report that could not be written prints
// "performance report: <error>" on standard error and returns that, and
// the run goes on. Nothing when no report was due.
std::optional<std::string> serve_perf_report(FrameProfiler& profiler, bool& request, std::optional<int> perf_at,
                                             const PerfSituation& situation, const std::string& folder = "perf");

}  // namespace kr

/*
 * Decides once per frame whether a performance report is due, writes it and returns the message to
 * show. A set frame number and a key press share one request flag, which takes precedence over the
 * profiler's slow flag.
 */
#include "core/diagnostics/perf_report_due.h"

#include <cstdio>
#include <cstdlib>

#include "capture/perf_report.h"

namespace kr {

std::string perf_summary_line(const PerfSituation& s) {
    char line[512];
    // An absent player is printed as (0, 0), which looks the same as one standing there.
    const float px = s.player ? (*s.player)[0] : 0.0f;
    const float py = s.player ? (*s.player)[1] : 0.0f;
    std::snprintf(
        line, sizeof line,
        "mode %s, seed %u, frame %d, player (%.0f, %.0f), view (%d, %d), window %dx%d, simulation speed x%d%s",
        "castprobe", s.seed, s.frame, px, py, s.view_x, s.view_y, s.width, s.height, s.speed,
        s.paused ? ", paused" : "");
    return line;
}

std::optional<int> perf_report_frame(const char* text) {
    if (!text) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // No digits at the start means no frame number, while "120abc" still gives 120.
    if (end == text) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<std::string> serve_perf_report(FrameProfiler& profiler, bool& request, std::optional<int> perf_at,
                                             const PerfSituation& situation, const std::string& folder) {
    if (perf_at && *perf_at == situation.frame) request = true;
    // The slow flag is only taken when nothing was requested, so a flag raised
    // meanwhile gives a second report next frame.
    const bool requested = request;
    if (!requested && !profiler.take_slow_flag()) return std::nullopt;
    // Cleared before the write, so a report that fails isn't tried again on the next frame by the
    // same request.
    request = false;
    const PerfReportResult report = write_perf_report(profiler, folder, perf_summary_line(situation),
                                                      requested ? "F10" : "automatic: a slow frame");
    if (!report.error.empty()) {
        std::fprintf(stderr, "performance report: %s\n", report.error.c_str());
        // An error that still comes with a path is only printed; the returned message then names
        // the path as usual.
        if (report.path.empty()) return "performance report: " + report.error;
    }
    std::printf("performance report: %s\n", report.path.c_str());
    return "performance report: " + report.path;
}

}  // namespace kr

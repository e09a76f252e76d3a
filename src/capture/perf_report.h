#pragma once
// Performance reports: a CSV file with one row per recorded frame and a text
// report with the average frame, the 25 slowest and the last 60 frames, both
// written from the profiler's ring.
#include <string>
#include <vector>

#include "capture/frame_profiler.h"

namespace kr {

struct PerfReportResult {
    std::string path;   // the text report; empty when it could not be written
    std::string error;  // what could not be written, empty when both files were
};

// Writes "<folder>/perf_<YYYYmmdd_HHMMSS>.csv" and ".txt" (local time),
// creating the folder when missing. The open frame is not part of it. A
// failure loses nothing but the report and is returned, never thrown.
PerfReportResult write_perf_report(const FrameProfiler& profiler, const std::string& folder, const std::string& header,
                                   const std::string& reason);

// The two files' contents, for the frames given (oldest first); time_text is
// the local time as it appears in the file names.
std::string perf_report_csv(const FrameProfiler& profiler, const std::vector<FrameRecord>& frames);
std::string perf_report_text(const FrameProfiler& profiler, const std::vector<FrameRecord>& frames,
                             const std::string& time_text, const std::string& header, const std::string& reason);

// The local time as "%Y%m%d_%H%M%S".
std::string perf_time_text();

}  // namespace kr

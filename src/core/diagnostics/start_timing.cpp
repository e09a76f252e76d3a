/*
 * Measures start-up as a chain of marks, each timed from the one before through `last`. The steps
 * come first, then the end of start-up, then the submission and completion of frame 0. frame_marks
 * lets the two frame marks count once each and only in that order.
 */
#include "core/diagnostics/start_timing.h"

namespace kr {

namespace {

double ms_between(StartTiming::Clock::time_point a, StartTiming::Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

void mark_start_step(StartTiming& t, const char* label) {
    // One clock reading ends this step and begins the next, so no time falls between them.
    const StartTiming::Clock::time_point now = StartTiming::Clock::now();
    t.steps.emplace_back(label, ms_between(t.last, now));
    t.last = now;
}

void mark_start_done(StartTiming& t) {
    t.last = StartTiming::Clock::now();
    // Counted from `begin`, so it includes time after the last step that no label holds.
    t.start_ms = ms_between(t.begin, t.last);
}

void mark_frame_submitted(StartTiming& t) {
    if (t.frame_marks != 0) return;
    const StartTiming::Clock::time_point now = StartTiming::Clock::now();
    t.frame_recorded_ms = ms_between(t.last, now);
    t.last = now;
    t.frame_marks = 1;
}

void mark_frame_done(StartTiming& t, std::FILE* out) {
    if (t.frame_marks != 1) return;
    const StartTiming::Clock::time_point now = StartTiming::Clock::now();
    // Moves on even without an output, so a later call can't print.
    t.frame_marks = 2;
    if (!out) return;
    std::fprintf(out, "start-up:");
    for (size_t i = 0; i < t.steps.size(); ++i)
        std::fprintf(out, "%s %s %.0f ms", i ? "," : "", t.steps[i].first.c_str(), t.steps[i].second);
    std::fprintf(out, " (%.0f ms)\n", t.start_ms);
    std::fprintf(out, "frame 0: recorded in %.0f ms, done on the GPU %.0f ms later\n", t.frame_recorded_ms,
                 ms_between(t.last, now));
    std::fprintf(out, "start-up to the end of frame 0: %.0f ms\n", ms_between(t.begin, now));
}

}  // namespace kr

#pragma once
// The times of start-up's steps and of the first frame. With KR_PROFILE the
// run prints them once frame 0 is done on the GPU:
//   "start-up: <step> <ms> ms, ... (<ms> ms)"
//   "frame 0: recorded in <ms> ms, done on the GPU <ms> ms later"
//   "start-up to the end of frame 0: <ms> ms"
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kr {

struct StartTiming {
    using Clock = std::chrono::steady_clock;
    Clock::time_point begin = Clock::now();
    Clock::time_point last = begin;
    std::vector<std::pair<std::string, double>> steps;  // label, ms
    double start_ms = 0;                                // the whole start-up
    double frame_recorded_ms = 0;                       // frame 0 on the CPU
    int frame_marks = 0;                                // 0 start-up, 1 frame 0 submitted, 2 frame 0 done
};

// The time since the last mark goes to `label`.
void mark_start_step(StartTiming& t, const char* label);
// Start-up is over: the frame loop begins.
void mark_start_done(StartTiming& t);
// Frame 0 is recorded and submitted.
void mark_frame_submitted(StartTiming& t);
// The next frame found frame 0 done; prints the three lines to `out` when
// given, once per run.
void mark_frame_done(StartTiming& t, std::FILE* out);

}  // namespace kr

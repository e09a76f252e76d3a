#pragma once
// KR_CPU_BUSY: a load test of the frame loop. From the 600th pass on every
// pass busy-waits the given milliseconds in its "frame start (clip, editor)"
// stage; the 1500th requests a performance report and the 1501st ends the run.

namespace kr {

struct CpuBusyLoad {
    double busy_ms = 0;  // 0 = off
    int passes = 0;      // passes counted so far
};

// KR_CPU_BUSY read once: on for a number of milliseconds above 0.
CpuBusyLoad cpu_busy_load_from(const char* text);

struct CpuBusyPass {
    bool request_report = false;  // the same request as F10
    bool quit = false;            // as if the window were closed
};

// One pass of the frame loop: counts it and busy-waits when due.
CpuBusyPass run_cpu_busy(CpuBusyLoad& test);

}  // namespace kr

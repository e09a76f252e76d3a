/*
 * Loads the frame loop's thread with a timed spin on late passes; the pass count in CpuBusyLoad
 * decides when to wait, report and quit.
 */
#include "core/diagnostics/cpu_busy.h"

#include <chrono>
#include <cstdlib>

namespace kr {

namespace {

constexpr int kFirstBusyPass = 600;
constexpr int kReportPass = 1500;

}  // namespace

CpuBusyLoad cpu_busy_load_from(const char* text) {
    CpuBusyLoad test;
    // Text without a number reads as 0, so it leaves the load off, as a negative number does.
    if (text) {
        const double ms = std::strtod(text, nullptr);
        if (ms > 0) test.busy_ms = ms;
    }
    return test;
}

CpuBusyPass run_cpu_busy(CpuBusyLoad& test) {
    CpuBusyPass out;
    if (test.busy_ms <= 0) return out;
    const int pass = ++test.passes;
    if (pass >= kFirstBusyPass) {
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + std::chrono::duration<double, std::milli>(test.busy_ms);
        while (Clock::now() < until) {
        }
    }
    out.request_report = pass == kReportPass;
    out.quit = pass == kReportPass + 1;
    return out;
}

}  // namespace kr

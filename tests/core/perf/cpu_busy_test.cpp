/*
 * Checks an artificial CPU load whose setting is read from text. The load object counts its own
 * passes, and each run_cpu_busy call returns whether that pass asks for a report or for the end of
 * the run. The second test sets the counter ahead instead of running all the passes in between.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/diagnostics/cpu_busy.h"

namespace kr {
namespace {

TEST(PerfReportCpuBusy, OnlyAPositiveNumberSwitchesItOn) {
    for (const char* off : {static_cast<const char*>(nullptr), "0", "-3", "busy"}) {
        CpuBusyLoad test = cpu_busy_load_from(off);
        // The next counted pass would be number 1500, so a load that is on by mistake shows up as
        // a report request.
        test.passes = 1499;
        const CpuBusyPass step = run_cpu_busy(test);
        EXPECT_FALSE(step.request_report) << (off ? off : "unset");
        EXPECT_EQ(test.passes, 1499);
    }
    EXPECT_DOUBLE_EQ(cpu_busy_load_from("2.5").busy_ms, 2.5);
}

TEST(PerfReportCpuBusy, BusyFromPass600ReportAt1500QuitAt1501) {
    using Clock = std::chrono::steady_clock;
    CpuBusyLoad test = cpu_busy_load_from("20");
    const auto timed = [&](CpuBusyPass& step) {
        const auto start = Clock::now();
        step = run_cpu_busy(test);
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    CpuBusyPass step;
    for (int pass = 1; pass < 600; ++pass) {
        step = run_cpu_busy(test);
        EXPECT_FALSE(step.request_report || step.quit);
    }
    EXPECT_GE(timed(step), 20.0);  // pass 600
    EXPECT_FALSE(step.request_report);
    test.passes = 1499;
    timed(step);
    EXPECT_TRUE(step.request_report);
    EXPECT_FALSE(step.quit);
    timed(step);
    EXPECT_FALSE(step.request_report);
    EXPECT_TRUE(step.quit);
}

}  // namespace
}  // namespace kr

// The frame statistics: the smoothed frame time, KR_FRAMESTAT's slow-frame
// line and KR_PERFLOG's line every 60th frame.
#include <gtest/gtest.h>

#include <vector>

#include "core/diagnostics/frame_stat_lines.h"
#include "core/diagnostics/run_profile.h"

namespace kr {
namespace {

TEST(PlayerEvents, TheSmoothedFrameTimeStartsAtTheFirstFrame) {
    // Zero means no sample yet, so the first 10 is taken whole. After that nine tenths of the old
    // value and one tenth of the new one are added: 9 + 2 = 11, then 9.9 + 2 = 11.9.
    double smoothed = 0;
    std::vector<double> seen;
    for (double ms : {10.0, 20.0, 20.0}) {
        smooth_sample(smoothed, ms);
        seen.push_back(smoothed);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_DOUBLE_EQ(seen[0], 10);
    EXPECT_DOUBLE_EQ(seen[1], 11);
    EXPECT_NEAR(seen[2], 11.9, 1e-12);
}

TEST(PlayerEvents, ASlowFrameAfterTheFifthIsReported) {
    const FrameTimes slow{41.3, 20, 7.5, 12.5, 3};
    EXPECT_EQ(slow_frame_line(6, slow), "slow frame 6: 41.3 ms (region step 12.5 ms, spawns 3.0 ms, gpu 7.5 ms)\n");
    EXPECT_EQ(slow_frame_line(5, slow), "") << "start-up frames";
    FrameTimes just = slow;
    just.frame_ms = 40;
    EXPECT_EQ(slow_frame_line(100, just), "") << "40 ms is not slow";
}

TEST(PlayerEvents, ThePerfLineEverySixtiethFrame) {
    // The line shows the second time, 16.66 rounded to 16.7, and not the first, which is the one
    // the slow-frame line reports. Frame 120 is a multiple of 60, 121 is not.
    const FrameTimes t{16, 16.66, 4.3, 0, 0};
    const PerfCounts n{12, 30, 5, 3};
    EXPECT_EQ(perf_line(120, t, n),
              "perf frame 120: 16.7 ms per frame, gpu 4.3 ms, entities 12, runtime 30, projectiles 5, native "
              "scripts 3\n");
    EXPECT_EQ(perf_line(121, t, n), "");
}

}  // namespace
}  // namespace kr

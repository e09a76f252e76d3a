/*
 * Records real timestamps on the shared context and checks how they are read back and turned into
 * intervals. Queries are reset before they are written, in the same submit, and a read returns
 * false instead of waiting when stamps are missing. The interval arithmetic is tested apart, on
 * made-up stamps.
 */
#include <gtest/gtest.h>

#include "gpu/timestamps.h"
#include "gpu_fixture.h"

namespace kr {
namespace {

using test::gpu;

TEST(Timestamps, WrittenStampsReadWithoutWaiting) {
    GpuContext& g = gpu();
    test::submit_now([&] {
        reset_frame_timestamps(g);
        write_frame_stamp(g, 0);
        write_gpu_timestamp(g, 0);
        write_gpu_timestamp(g, 1);
        write_frame_stamp(g, 1);
    });
    uint64_t stamps[2] = {~0ull, ~0ull};
    ASSERT_TRUE(read_timestamps(g, g.passStamps, 0, 2, stamps));
    // Equality is allowed because two stamps can fall on the same tick.
    EXPECT_GE(stamps[1], stamps[0]);
    EXPECT_GE(double(stamps[1] - stamps[0]) * g.timestampPeriod, 0.0);
    uint64_t frame[2] = {};
    ASSERT_TRUE(read_timestamps(g, g.frameStamps, 0, 2, frame));
    EXPECT_GE(frame[1], frame[0]);

    // The full plan is not written here: the read reports it not ready and
    // leaves the output alone instead of waiting.
    GpuIntervals iv{};
    iv.fill(-1.0);
    // Tick 10 is past the first ticks that are always refused, so false here can come only from
    // the missing stamps.
    EXPECT_FALSE(read_gpu_intervals(g, 10, iv));
    EXPECT_EQ(iv[0], -1.0);
}

TEST(Timestamps, NothingIsReadDuringTheFirstTicks) {
    GpuContext& g = gpu();
    test::submit_now([&] {
        reset_frame_timestamps(g);
        for (uint32_t i = 0; i < kPassStampsWritten; ++i) write_gpu_timestamp(g, i);
    });
    GpuIntervals iv{};
    // All the stamps are ready by now, so the tick alone decides: 2 is refused and 3 is accepted.
    EXPECT_FALSE(read_gpu_intervals(g, 2, iv));
    EXPECT_TRUE(read_gpu_intervals(g, 3, iv));
    for (double ms : iv) EXPECT_GE(ms, 0.0);
}

TEST(Timestamps, PoolsFollowFrameParity) {
    GpuContext& g = gpu();
    select_timestamp_pools(g, 3);
    EXPECT_EQ(g.passStamps, g.queryPools[1]);
    EXPECT_EQ(g.frameStamps, g.queryPools[3]);
    // Ending on an even frame leaves the shared context on pools 0 and 2, the ones it started
    // with.
    select_timestamp_pools(g, 4);
    EXPECT_EQ(g.passStamps, g.queryPools[0]);
    EXPECT_EQ(g.frameStamps, g.queryPools[2]);
}

TEST(Timestamps, IntervalsInMilliseconds) {
    std::array<uint64_t, kPassStampsWritten> s{};
    // Neighbouring stamps lie 1e6 ticks apart, which is 2 ms at 2 ns per tick; from stamp 6 to 17
    // is 11 steps, hence 22 ms.
    for (uint32_t i = 0; i < kPassStampsWritten; ++i) s[i] = 1000000 * (i + 1);
    s[15] = 100;  // "render: window pixels" 16->15 runs backwards: counts 0
    const GpuIntervals iv = gpu_intervals(s, 2.0);
    EXPECT_DOUBLE_EQ(iv[0], 2.0);   // cell movement, 1e6 ticks of 2 ns
    EXPECT_DOUBLE_EQ(iv[6], 22.0);  // projectiles+fx 6->17
    // Subtracting the unsigned stamps directly would wrap round to a huge interval instead of 0.
    EXPECT_DOUBLE_EQ(iv[16], 0.0);
    EXPECT_EQ(kGpuIntervals[16].name, "render: window pixels");
}

}  // namespace
}  // namespace kr

/*
 * Checks how the numbers of a frame get into the profiler's open record, and how samples add up to
 * the summary of a whole run. The tests that store into a record open a frame first and then
 * compare the whole array, so a value in a wrong slot fails too. GPU intervals and time stamps are
 * made up here, and no device is used.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/diagnostics/frame_counters.h"
#include "core/diagnostics/run_profile.h"

namespace kr {
namespace {

TEST(FrameCounters, StartUpNamesAndSlowThreshold) {
    FrameProfiler p;
    set_up_frame_profiler(p, nullptr);
    ASSERT_EQ(p.gpu_section_names().size(), 18u);
    EXPECT_EQ(p.gpu_section_names()[6], "projectiles+fx");
    EXPECT_EQ(p.gpu_section_names()[17], "render: copy");
    ASSERT_EQ(p.counter_names().size(), 8u);
    EXPECT_EQ(p.counter_names()[3], "contacts");
    EXPECT_EQ(p.counter_names()[7], "entity lights");
}

TEST(FrameCounters, StoresEveryCounterButContacts) {
    FrameProfiler p;
    p.begin_frame(0);
    store_contact_count(p, 9);
    // These seven values go around the contact slot: 1, 2, 3 to slots 0 to 2, then 4 and 5 to
    // slots 4 and 5, true as 1 to slot 6, and 6 to slot 7. Slot 3 keeps the 9 stored before.
    store_frame_counters(p, {1, 2, 3, 4, 5, true, 6});
    const std::array<int32_t, 12> expected{1, 2, 3, 9, 4, 5, 1, 6, 0, 0, 0, 0};
    EXPECT_EQ(p.open_record().counts, expected);
}

TEST(FrameCounters, LiveProjectilesHaveASerial) {
    constexpr size_t kRecord = 64;
    std::vector<unsigned char> records(5 * kRecord, 0);
    for (size_t slot : {1u, 4u}) {
        const uint32_t serial = 77;
        // A slot counts when the 32-bit word at byte 60, the last one of its record, is not zero.
        std::memcpy(&records[slot * kRecord + 60], &serial, 4);
    }
    records[2 * kRecord + 56] = 1;  // other words do not count
    EXPECT_EQ(count_live_projectiles(records.data(), 5, kRecord), 2);
    EXPECT_EQ(count_live_projectiles(nullptr, 5, kRecord), 0);
}

TEST(FrameCounters, GpuSectionsByTheStampsRead) {
    GpuIntervals intervals;
    // Interval i holds i + 1, so no stored section can be mistaken for an empty one, and a
    // mixed-up index shows.
    for (size_t i = 0; i < intervals.size(); ++i) intervals[i] = double(i + 1);
    struct Case {
        GpuStampsRead read;
        bool generated;
        std::vector<int> filled;
    };
    // Without the first flag nothing is stored. The first alone gives sections 0 to 7, the second
    // adds 14 to 17, and 8 to 13 appear in the last row, where all three flags and generated are
    // true.
    const Case cases[] = {
        {{false, true, true}, true, {}},
        {{true, false, false}, true, {0, 1, 2, 3, 4, 5, 6, 7}},
        {{true, true, false}, true, {0, 1, 2, 3, 4, 5, 6, 7, 14, 15, 16, 17}},
        {{true, false, true}, false, {0, 1, 2, 3, 4, 5, 6, 7}},
        {{true, true, true}, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
    };
    for (const Case& c : cases) {
        FrameProfiler p;
        p.begin_frame(3);
        store_gpu_sections(p, intervals, c.read, c.generated);
        // The record has 20 slots for 18 sections, so the last two stay 0 in every case.
        std::array<float, 20> expected{};
        for (int i : c.filled) expected[i] = float(i + 1);
        EXPECT_EQ(p.open_record().gpu_section_ms, expected);
    }
}

TEST(FrameCounters, PassStampsEveryFrameWhenAskedForElseOneInEight) {
    for (int frame : {0, 1, 7, 8, 9, 16, 23}) {
        EXPECT_TRUE(pass_stamps_due(true, frame)) << frame;
        EXPECT_EQ(pass_stamps_due(false, frame), frame % 8 == 0) << frame;
    }
}

TEST(FrameCounters, GpuFrameTotalFallsBackToTheFramePool) {
    std::array<uint64_t, kPassStampsWritten> pass{};
    pass[0] = 1000;
    pass[17] = 4000;
    pass[7] = 5000;
    pass[8] = 6000;
    const std::array<uint64_t, 2> frame{100, 9100};
    const double period = 1000;  // 1 microsecond per tick
    // The pass stamps give two spans, 4000 - 1000 and 6000 - 5000 ticks, together 4000
    // microseconds or 4 ms; the gap between them is not counted.
    EXPECT_FLOAT_EQ(*gpu_frame_total(&pass, &frame, period), 4.0f);
    pass[8] = 4500;  // render stamps out of order
    // Stamp 8 now lies before stamp 7, so the frame pool's 9100 - 100 ticks are used: 9 ms.
    EXPECT_FLOAT_EQ(*gpu_frame_total(&pass, &frame, period), 9.0f);
    EXPECT_FLOAT_EQ(*gpu_frame_total(nullptr, &frame, period), 9.0f);
    // The render stamps are still out of order, so without the frame pool there is no total.
    EXPECT_EQ(gpu_frame_total(&pass, nullptr, period), std::nullopt);
}

TEST(FrameCounters, RunProfileSumsAndSummary) {
    RunProfile profile;
    GpuIntervals intervals{};
    for (int i = 0; i < 8; ++i) intervals[i] = 0.5 * (i + 1);
    add_gpu_sample(profile, intervals);  // off: nothing counted
    EXPECT_EQ(profile.gpu_frames, 0);
    profile.on = true;
    add_gpu_sample(profile, intervals);
    add_gpu_sample(profile, intervals);
    // The second sample weighs one tenth: 0.9 * 4 + 0.1 * 2 = 3.8, the GPU time in the summary.
    for (double sample : {4.0, 2.0}) smooth_sample(profile.smoothed_gpu_ms, sample);
    smooth_sample(profile.smoothed_frame_ms, 16.0);
    const auto t = std::chrono::steady_clock::now();
    // The stamps lie at 0, 1, 4, 9 and 16 ms, so the four spans differ: 1, 3, 5 and 7 ms.
    for (int i = 0; i < 5; ++i) profile.cpu_stamps[i] = t + std::chrono::milliseconds(i * i);
    add_cpu_spans(profile, 2);  // the first two frames are not counted
    add_cpu_spans(profile, 3);

    char buffer[2048] = {};
    std::FILE* out = fmemopen(buffer, sizeof buffer, "w");
    print_run_profile(profile, true, out);
    // Closing flushes the stream into buffer, so it must come before the comparison.
    std::fclose(out);
    EXPECT_STREQ(buffer,
                 "  cell movement passes     0.500 ms\n"
                 "  entities                 1.000 ms\n"
                 "  displace                 1.500 ms\n"
                 "  rigid bodies             2.000 ms\n"
                 "  reactions+burn           2.500 ms\n"
                 "  sprites                  3.000 ms\n"
                 "  projectiles+fx           3.500 ms\n"
                 "  render+copy              4.000 ms\n"
                 "  whole frame on the GPU   3.800 ms, between frames 16.000 ms\n"
                 "  CPU: input+camera 1.00, game logic 3.00, HUD 5.00, commands 7.00 ms\n");
}

}  // namespace
}  // namespace kr

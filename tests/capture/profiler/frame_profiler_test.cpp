/*
 * Checks how the frame profiler gathers timings. begin_frame closes the open record into a ring
 * and opens the next one; waits, sections, GPU times and counts go into whichever record is open.
 * All times are passed in as offsets from a fixed start, so no test sleeps or depends on the speed
 * of the machine. Section labels are turned into small ids per profiler, either directly or
 * through ProfiledStage.
 */
#include <gtest/gtest.h>

#include <string>

#include "capture/frame_profiler.h"

namespace kr {
namespace {

using Clock = FrameProfiler::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Well away from the clock's zero value, so a default time point cannot be mistaken for a real
// one.
const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(100);

// There is nothing to close at the first begin_frame, so a frame is recorded only when its
// successor begins. Waits add up within the frame: 1.5 + 0.5 = 2.
TEST(FrameProfiler, FirstFrameRecordsNothingAndTheSecondFillsSlotZero) {
    FrameProfiler p(t0);
    p.begin_frame(7, t0);
    EXPECT_EQ(p.frames_recorded(), 0u);
    p.add_wait(1.5f);
    p.add_wait(0.5f);
    p.set_gpu_total(3.0f);
    p.begin_frame(8, t0 + milliseconds(16));
    ASSERT_EQ(p.frames_recorded(), 1u);
    EXPECT_EQ(p.ring()[0].frame, 7);
    EXPECT_FLOAT_EQ(p.ring()[0].total_ms, 16.0f);
    EXPECT_FLOAT_EQ(p.ring()[0].wait_ms, 2.0f);
    EXPECT_FLOAT_EQ(p.ring()[0].gpu_ms, 3.0f);
    // The new record starts from zero.
    EXPECT_EQ(p.open_record().frame, 8);
    EXPECT_EQ(p.open_record().wait_ms, 0.0f);
}

TEST(FrameProfiler, RingKeepsTheLast1200ClosedFrames) {
    FrameProfiler p(t0);
    // 1202 calls close 1201 frames, numbered 0 to 1200. Frame 1200 wraps into slot 0 and
    // overwrites frame 0, while slot 1 still holds frame 1.
    for (int i = 0; i <= 1201; ++i) p.begin_frame(i, t0 + milliseconds(i));
    EXPECT_EQ(p.frames_recorded(), 1201u);
    EXPECT_EQ(p.ring()[0].frame, 1200);  // the 1201st closed frame
    EXPECT_EQ(p.ring()[1].frame, 1);

    for (int i = 1202; i <= 5000; ++i) p.begin_frame(i, t0 + milliseconds(i));
    // The result runs from oldest to newest wherever the ring has wrapped: of the closed frames 0
    // to 4999 the last 1200 start at 3800.
    const auto frames = p.recent_frames();
    ASSERT_EQ(frames.size(), 1200u);
    EXPECT_EQ(frames.front().frame, 3800);
    EXPECT_EQ(frames.back().frame, 4999);
}

TEST(FrameProfiler, SectionsAccumulateUntilTheNextChangeOrFrame) {
    FrameProfiler p(t0);
    const int a = p.section_id("window messages");
    const int b = p.section_id("submit + present");
    p.begin_frame(0, t0);
    p.enter_section(a, t0 + milliseconds(1));  // the millisecond before any section is not charged
    p.enter_section(b, t0 + milliseconds(3));
    p.enter_section(-1, t0 + milliseconds(6));  // stops charging
    p.enter_section(a, t0 + milliseconds(8));
    p.enter_section(99, t0 + milliseconds(9));  // accepted, never charged
    p.enter_section(b, t0 + milliseconds(10));
    p.begin_frame(1, t0 + milliseconds(14));  // the last section runs up to the next frame
    const FrameRecord& r = p.ring()[0];
    // Section a runs from 1 to 3 and from 8 to 9, which makes 3 ms; b runs from 3 to 6 and from 10
    // to 14, which makes 7 ms. The other 4 ms of the frame belong to no section.
    EXPECT_FLOAT_EQ(r.cpu_ms[a], 3.0f);
    EXPECT_FLOAT_EQ(r.cpu_ms[b], 7.0f);
    EXPECT_FLOAT_EQ(r.total_ms, 14.0f);

    // A new frame starts with no running section.
    p.begin_frame(2, t0 + milliseconds(20));
    EXPECT_EQ(p.ring()[1].cpu_ms[a], 0.0f);
    EXPECT_EQ(p.ring()[1].cpu_ms[b], 0.0f);
}

TEST(FrameProfiler, StagesLookTheirLabelUpOnceAndShareIds) {
    FrameProfiler p(t0);
    ProfiledStage sync_before("projectile twin sync"), components("projectile host components"),
        sync_after("projectile twin sync");
    p.begin_frame(0, t0);
    sync_before.enter(p, t0);
    components.enter(p, t0 + milliseconds(1));
    sync_after.enter(p, t0 + milliseconds(3));
    p.begin_frame(1, t0 + milliseconds(4));
    // Both sync stages carry the same label and so share id 0. Their two separate milliseconds add
    // up to the 2 ms checked below.
    ASSERT_EQ(p.section_names().size(), 2u);
    EXPECT_FLOAT_EQ(p.ring()[0].cpu_ms[0], 2.0f);
    EXPECT_FLOAT_EQ(p.ring()[0].cpu_ms[1], 2.0f);

    // A second profiler numbers the labels in its own order.
    FrameProfiler q(t0);
    q.begin_frame(0, t0);
    components.enter(q, t0);
    sync_before.enter(q, t0 + milliseconds(1));
    q.begin_frame(1, t0 + milliseconds(4));
    EXPECT_EQ(q.section_names(), (std::vector<std::string>{"projectile host components", "projectile twin sync"}));
    EXPECT_FLOAT_EQ(q.ring()[0].cpu_ms[0], 1.0f);
    EXPECT_FLOAT_EQ(q.ring()[0].cpu_ms[1], 3.0f);
}

// Once 64 labels exist, known ones keep their ids, while each new one gets id 63 and is not added
// to the names. Its time is thus reported under "stage 63".
TEST(FrameProfiler, LabelsBeyondTheSixtyFourthShareTheLastSlot) {
    FrameProfiler p(t0);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p.section_id(("stage " + std::to_string(i)).c_str()), i);
    EXPECT_EQ(p.section_id("stage 5"), 5);
    EXPECT_EQ(p.section_id("stage 64"), 63);
    EXPECT_EQ(p.section_id("stage 65"), 63);
    EXPECT_EQ(p.section_names().size(), 64u);
    EXPECT_EQ(p.section_names()[63], "stage 63");
    // Same bytes but a different length is another label.
    FrameProfiler q(t0);
    EXPECT_EQ(q.section_id("fog"), 0);
    EXPECT_EQ(q.section_id("fog sources"), 1);
    EXPECT_EQ(q.section_id("fog"), 0);
}

// Both limits are strict: a frame must be longer than the threshold, and more than 10 s must have
// passed since the last flag. A threshold of 0 turns detection off.
TEST(FrameProfiler, SlowFramesRaiseTheFlagAtMostOncePerTenSeconds) {
    struct Case {
        const char* what;
        double threshold;
        std::vector<std::pair<int, int>> frames;  // (start in ms from t0, length in ms)
        std::vector<bool> flags;                  // take_slow_flag after each frame
    };
    const Case cases[] = {
        {"detection off", 0, {{0, 500}}, {false}},
        {"exactly the threshold", 20, {{0, 20}}, {false}},
        {"first slow frame at once", 20, {{0, 21}}, {true}},
        {"two slow frames 5 s apart", 20, {{0, 30}, {5000, 30}}, {true, false}},
        {"again after more than 10 s", 20, {{0, 30}, {10031, 30}}, {true, true}},
        {"exactly 10 s later", 20, {{0, 30}, {10000, 30}}, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameProfiler p(t0);
        p.set_slow_threshold(c.threshold);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const auto start = t0 + milliseconds(c.frames[i].first);
            // From the second pass on, this call also closes the gap since the previous frame as a
            // frame of its own. In the 10031 case the gap runs from 30 to 10031, closing 10001 ms
            // after the first slow frame did.
            p.begin_frame(static_cast<int>(i), start);
            p.begin_frame(static_cast<int>(i) + 1, start + milliseconds(c.frames[i].second));
            EXPECT_EQ(p.take_slow_flag(), c.flags[i]) << "frame " << i;
            EXPECT_FALSE(p.take_slow_flag());  // taking clears it
        }
    }
}

// Valid indices are 0 to 19 for GPU sections and 0 to 11 for counts. The highest ones are written
// first, then whole arrays are compared, so a stray write to any element would show.
TEST(FrameProfiler, OutOfRangeIndicesChangeNothing) {
    FrameProfiler p(t0);
    p.begin_frame(0, t0);
    p.set_gpu_section(19, 1.0f);
    p.set_count(11, 5);
    for (int bad : {-1, 20}) p.set_gpu_section(bad, 9.0f);
    for (int bad : {-1, 12}) p.set_count(bad, 9);
    FrameRecord expected;
    expected.gpu_section_ms[19] = 1.0f;
    expected.counts[11] = 5;
    EXPECT_EQ(p.open_record().gpu_section_ms, expected.gpu_section_ms);
    EXPECT_EQ(p.open_record().counts, expected.counts);
}

}  // namespace
}  // namespace kr

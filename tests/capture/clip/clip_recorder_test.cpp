/*
 * Tests the recorder that takes pictures from a caller, compresses them on another thread and
 * keeps the newest within a frame and a byte limit. A caller's busy byte starts at 1 and is
 * cleared once the recorder no longer needs the pixels, so the tests wait on it or on the frame
 * count. Holding the codec lock stalls compression at a known point, which makes the queue's
 * behaviour repeatable. The remaining tests cover the switches, the halving of wide pictures,
 * eviction and the player's position in the window.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/capture_switches.h"
#include "capture/clip_codec.h"
#include "capture/clip_recorder.h"
#include "clip_test_support.h"

namespace {

using clip_test::patterned;
using clip_test::wait_until;
using kr::ClipFrameInfo;
using kr::ClipRecorder;

ClipFrameInfo info_of(int frame) {
    ClipFrameInfo i;
    i.frame = frame;
    i.view_x = 10;
    i.view_y = 20;
    i.player_x = 30.5;
    i.player_y = 40.5;
    i.ms = 50;
    i.scale = 3.0f;
    i.player_frame_x = 100;
    i.player_frame_y = 60;
    return i;
}

// Hands one picture over and waits until the ring's newest frame is it.
std::shared_ptr<const kr::ClipFrame> record(ClipRecorder& r, const std::vector<uint8_t>& pixels, int w, int h,
                                            int frame) {
    std::atomic<uint8_t> busy{1};
    r.submit_frame(pixels.data(), w, h, info_of(frame), &busy);
    // The recorder clears busy through the pointer it was given, and busy lives on this function's
    // stack, so the wait has to come before the return.
    EXPECT_TRUE(wait_until([&] { return busy.load() == 0; }));
    std::shared_ptr<const kr::ClipFrame> newest;
    EXPECT_TRUE(wait_until([&] {
        const auto s = r.snapshot();
        // Holding the frame itself keeps it alive after the snapshot goes. If it never turns up,
        // the result is null, which callers that use it must check.
        if (!s.empty() && s.back()->info.frame == frame) newest = s.back();
        return newest != nullptr;
    }));
    return newest;
}

TEST(ClipRecorder, SwitchesGiveTheLimitAndTheBudget) {
    // Values under 10, zero and negatives included, are raised to 10; no value at all gives 1200.
    // The byte budget below is given in units of 1 << 20 bytes, with a floor of 64 and a default
    // of 1536.
    EXPECT_EQ(kr::clip_frame_limit("3"), 10u);
    EXPECT_EQ(kr::clip_frame_limit("0"), 10u);
    EXPECT_EQ(kr::clip_frame_limit("-5"), 10u);
    EXPECT_EQ(kr::clip_frame_limit("300"), 300u);
    EXPECT_EQ(kr::clip_frame_limit(nullptr), 1200u);
    EXPECT_EQ(kr::clip_byte_budget("10"), uint64_t(64) << 20);
    EXPECT_EQ(kr::clip_byte_budget("2048"), uint64_t(2048) << 20);
    EXPECT_EQ(kr::clip_byte_budget(nullptr), uint64_t(1536) << 20);
}

// The compressor is held at the codec lock with one wide frame in hand (its
// busy byte is cleared once halved), so six more fill the queue.
TEST(ClipRecorder, ASeventhWaitingHandOverIsDroppedAndReleased) {
    const auto wide = patterned(1602, 2);
    const auto small = patterned(8, 8);
    ClipRecorder r(100);
    std::array<std::atomic<uint8_t>, 8> busy;
    for (auto& b : busy) b = 1;
    {
        // The lock has to be released before the final wait, because no frame can be stored while
        // it is held.
        std::lock_guard hold(kr::clip_codec_mutex);
        r.submit_frame(wide.data(), 1602, 2, info_of(0), &busy[0]);
        ASSERT_TRUE(wait_until([&] { return busy[0].load() == 0; }));
        for (int i = 1; i <= 6; ++i) r.submit_frame(small.data(), 8, 8, info_of(i), &busy[size_t(i)]);
        EXPECT_EQ(r.dropped(), 0u);
        r.submit_frame(small.data(), 8, 8, info_of(7), &busy[7]);
        EXPECT_EQ(r.dropped(), 1u);
        EXPECT_EQ(busy[7].load(), 0);
        // Small pictures are not halved, so those still queued need the caller's pixels and their
        // busy bytes stay at 1.
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(busy[size_t(i)].load(), 1);
    }
    // The wide frame in hand and the six queued ones make seven; the dropped one never arrives.
    EXPECT_TRUE(wait_until([&] { return r.frame_count() == 7; }));
}

TEST(ClipRecorder, HalvesOnlyHandOversWiderThan1600AndAtLeastTwoHigh) {
    struct Case {
        int w, h, out_w, out_h;
    };
    // Both limits are tested at their edge: 1600 wide stays whole, 1601 is halved, and a height of
    // 1 prevents halving. Odd sizes round down, so 1603 x 901 becomes 801 x 450.
    const Case cases[] = {{1600, 2, 1600, 2}, {1601, 2, 800, 1}, {1601, 1, 1601, 1}, {1603, 901, 801, 450}};
    ClipRecorder r(100);
    int frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const auto pixels = patterned(c.w, c.h, uint32_t(c.w + c.h));
        const auto f = record(r, pixels, c.w, c.h, ++frame);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->width, c.out_w);
        EXPECT_EQ(f->height, c.out_h);
        // Values measured in frame pixels shrink with the picture: scale 3 becomes 1.5 and the
        // player's frame position 100, 60 becomes 50, 30. World positions and the time must stay
        // as they were.
        const float k = c.out_w == c.w ? 1.0f : 0.5f;
        EXPECT_EQ(f->info.scale, 3.0f * k);
        EXPECT_EQ(f->info.player_frame_x, 100 * k);
        EXPECT_EQ(f->info.player_frame_y, 60 * k);
        EXPECT_EQ(f->info.player_x, 30.5);
        EXPECT_EQ(f->info.view_y, 20);
        EXPECT_EQ(f->info.ms, 50);
        std::vector<uint8_t> out;
        ASSERT_TRUE(f->decompress(out));
        if (k == 1.0f) {
            EXPECT_EQ(out, pixels);
            continue;
        }
        // Each byte the average of its 2 x 2 block rounded half up; the odd last column and row dropped.
        bool all = true;
        for (int y = 0; y < c.out_h && all; ++y)
            for (int x = 0; x < c.out_w * 4 && all; ++x) {
                // x counts bytes in the output row: x = 5 is channel 1 of pixel 1, which comes
                // from source columns 2 and 3.
                const auto at = [&](int px, int py) { return int(pixels[(size_t(py) * c.w + px) * 4 + x % 4]); };
                const int px = (x / 4) * 2, py = y * 2;
                // Adding 2 before the shift rounds halves up: a block summing to 6 averages 1.5
                // and gives 8 >> 2 = 2.
                const int want = (at(px, py) + at(px + 1, py) + at(px, py + 1) + at(px + 1, py + 1) + 2) >> 2;
                all = out[(size_t(y) * c.out_w) * 4 + x] == want;
                EXPECT_TRUE(all) << "byte " << x << " of row " << y;
            }
    }
}

TEST(ClipRecorder, TheNewestFrameStaysOverTheBudgetUntilTheNextEvictsIt) {
    ClipRecorder r(100, 64);  // fewer bytes than any compressed frame
    const auto a = patterned(32, 32, 1), b = patterned(32, 32, 2);
    record(r, a, 32, 32, 1);
    EXPECT_EQ(r.frame_count(), 1u);
    EXPECT_GT(r.stored_bytes(), 64u);
    record(r, b, 32, 32, 2);
    EXPECT_EQ(r.frame_count(), 1u);
    EXPECT_EQ(r.snapshot().front()->info.frame, 2);
}

TEST(ClipRecorder, ASnapshotKeepsAnEvictedFrameDecodable) {
    // The constructor takes its limit as given, so 1 works here although the switch would raise it
    // to 10. The second frame then evicts the first, and only the earlier snapshot still holds it.
    ClipRecorder r(1);
    const auto a = patterned(16, 8, 7), b = patterned(16, 8, 8);
    record(r, a, 16, 8, 1);
    const auto before = r.snapshot();
    record(r, b, 16, 8, 2);
    ASSERT_EQ(r.snapshot().size(), 1u);
    std::vector<uint8_t> out;
    ASSERT_TRUE(before.front()->decompress(out));
    EXPECT_EQ(out, a);
}

TEST(ClipRecorder, DestructionCompressesWhatIsStillQueued) {
    const auto wide = patterned(1602, 2), small = patterned(8, 8);
    std::array<std::atomic<uint8_t>, 5> busy;
    for (auto& b : busy) b = 1;
    {
        // A pointer lets the recorder be destroyed at a chosen moment, after the codec lock is
        // released. Destroying it under the lock would wait for a compressor that cannot go on.
        auto r = std::make_unique<ClipRecorder>(100);
        {
            std::lock_guard hold(kr::clip_codec_mutex);
            r->submit_frame(wide.data(), 1602, 2, info_of(0), &busy[0]);
            ASSERT_TRUE(wait_until([&] { return busy[0].load() == 0; }));
            // Four frames stay below the queue's limit of six, so none is dropped and released
            // early.
            for (size_t i = 1; i < busy.size(); ++i) r->submit_frame(small.data(), 8, 8, info_of(int(i)), &busy[i]);
        }
        r.reset();
    }
    for (size_t i = 1; i < busy.size(); ++i) EXPECT_EQ(busy[i].load(), 0) << i;
}

TEST(ClipRecorder, ThePlayerAtTheViewCentreIsAtTheWindowCentre) {
    // The player stands 512 right of and 288 below the view's corner, and must land at half of
    // 1280 x 720. Scaling from the corner would give about 1535 across, so the offset has to be
    // taken from the centre.
    const auto p = kr::player_frame_position(100 + 512, 200 + 288, 100, 200, 2.9977, 1280, 720);
    EXPECT_NEAR(p[0], 640.0f, 1e-3);
    EXPECT_NEAR(p[1], 360.0f, 1e-3);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editor_test_support.h"

namespace {

TEST(ClipEditorDecode, CoarseStridesFirstAndEveryFrameInEachLaterPass) {
    const std::vector<int32_t> visits = kr::thumbnail_visits(100);
    std::vector<int32_t> first;
    for (int32_t k : visits)
        if (std::find(first.begin(), first.end(), k) == first.end()) first.push_back(k);
    ASSERT_EQ(first.size(), 100u);
    EXPECT_EQ(std::vector<int32_t>(first.begin(), first.begin() + 8),
              (std::vector<int32_t>{0, 64, 32, 96, 16, 48, 80, 8}));
    // A frame that fails is visited again by every pass after its first.
    EXPECT_EQ(std::count(visits.begin(), visits.end(), 64), 7);
    EXPECT_EQ(std::count(visits.begin(), visits.end(), 50), 2);
    EXPECT_EQ(visits.back(), 99);
}

TEST(ClipEditorDecode, ThumbnailCellsAreTruncatedBoxMeans) {
    // 130 x 75: columns 2 or 3 wide, rows 2 or 3 high.
    const int w = 130, h = 75;
    const std::vector<uint8_t> px = clip_test::patterned(w, h, 9);
    std::vector<uint32_t> thumb;
    kr::box_thumbnail(px.data(), w, h, thumb);
    ASSERT_EQ(thumb.size(), 64u * 36u);
    auto mean = [&](int x0, int x1, int y0, int y1, int byte) {
        unsigned sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += px[(size_t(y) * w + x) * 4 + byte];
        return sum / unsigned((x1 - x0) * (y1 - y0));
    };
    // Cell (k, j) = (63, 35): columns 63 * 130 / 64 = 127 to 130, rows 35 * 75 / 36 = 72 to 75.
    const uint32_t last = thumb[35 * 64 + 63];
    EXPECT_EQ(last, 0xFF000000u | mean(127, 130, 72, 75, 2) << 16 | mean(127, 130, 72, 75, 1) << 8 |
                        mean(127, 130, 72, 75, 0));
    // Cell (1, 0): columns 2 to 4, rows 0 to 2.
    EXPECT_EQ(thumb[1], 0xFF000000u | mean(2, 4, 0, 2, 2) << 16 | mean(2, 4, 0, 2, 1) << 8 | mean(2, 4, 0, 2, 0));
    // A picture smaller than the thumbnail repeats its pixels.
    std::vector<uint32_t> small;
    const std::vector<uint8_t> one = {10, 20, 30, 255};
    kr::box_thumbnail(one.data(), 1, 1, small);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint32_t v) { return v == 0xFF1E140Au; }));
}

TEST(ClipEditorDecode, TheWorkerDecodesEachFrameAndLeavesABrokenOneDark) {
    editor_test::Frames frames = editor_test::frames(100, 64, 36);
    frames[50] = editor_test::broken(64, 36);
    kr::ClipEditor e;
    e.open(frames);
    // Frame 99 is the worker's last visit, after frame 50's last retry.
    ASSERT_TRUE(clip_test::wait_until([&] { return e.thumb_ready[99].load() != 0; }));
    for (size_t k = 0; k < 100; ++k) EXPECT_EQ(e.thumb_ready[k].load(), k == 50 ? 0 : 1) << k;
    std::vector<uint32_t> want;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(frames[7]->decompress(pixels));
    kr::box_thumbnail(pixels.data(), 64, 36, want);
    EXPECT_EQ(e.thumbnails[7], want);

    // On the screen the broken frame's cell is the empty cell's colour.
    e.close();
    frames.resize(10);
    frames[3] = editor_test::broken(64, 36);
    e.open(frames);
    ASSERT_TRUE(clip_test::wait_until([&] { return e.thumb_ready[9].load() != 0; }));
    editor_test::Canvas c(1280, 720);
    e.draw(c.canvas);
    const int cell = e.strip_w / 10, mid_y = e.strip_y + e.strip_h / 2;
    EXPECT_EQ(c.at(e.strip_x + 3 * cell + cell / 2, mid_y), 0xFF1E1E1Eu);
    EXPECT_NE(c.at(e.strip_x + 4 * cell + cell / 2, mid_y), 0xFF1E1E1Eu);
}

}  // namespace

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "editor_test_support.h"

namespace {

using editor_test::Canvas;

// The strip's cells: one more than the pairs of border columns between two
// cells along the middle row (the strip's two ends, under the marks, left out).
int strip_cells(const kr::ClipEditor& e, const Canvas& c) {
    int border = 0;
    for (int x = e.strip_x + 8; x < e.strip_x + e.strip_w - 8; ++x)
        border += c.at(x, e.strip_y + e.strip_h / 2) == 0xFF5A5A5Au;
    return 1 + border / 2;
}

std::vector<int> button_ids(const kr::ClipEditor& e) {
    std::vector<int> ids;
    for (const kr::ClipButton& b : e.buttons) ids.push_back(b.id);
    return ids;
}

TEST(ClipEditorScreen, LayoutOfTheRowsAndTheStrip) {
    kr::ClipEditor e;
    e.open(editor_test::frames(10));
    Canvas c(1280, 720);
    e.draw(c.canvas);
    EXPECT_EQ(button_ids(e), (std::vector<int>{1, 2, 10, 11, 12, 13, 14, 15, 4, 20, 21, 22, 3}));
    // s = 2 and lh = 20 with the built-in font: rows at 32, 52, ... and the strip at 176.
    const int row_of[] = {32, 52, 72, 72, 72, 72, 72, 72, 92, 112, 112, 112};
    for (size_t k = 0; k < 12; ++k) EXPECT_EQ(e.buttons[k].y, row_of[k]) << k;
    EXPECT_EQ(e.buttons[0].h, 20);
    EXPECT_EQ(e.strip_y, 176);
    EXPECT_EQ(e.strip_x, 16);
    EXPECT_EQ(e.strip_w, 1248);
    EXPECT_EQ(e.strip_h, 30);
    EXPECT_EQ(strip_cells(e, c), 10);
    EXPECT_TRUE(std::all_of(c.canvas.dirty.begin(), c.canvas.dirty.end(), [](uint8_t f) { return f == 1; }));

    Canvas low(1280, 700);
    e.draw(low.canvas);
    EXPECT_EQ(e.strip_h, 15);  // s = 1
    EXPECT_EQ(e.buttons[0].y, 16);

    kr::ClipEditor many;
    many.open(editor_test::frames(1200, 4, 4));
    many.playing = false;
    many.playhead = 600;  // its bar in the middle of cell 11
    Canvas big(1280, 720);
    many.draw(big.canvas);
    EXPECT_EQ(strip_cells(many, big), 23);
}

TEST(ClipEditorScreen, TheVeil) {
    kr::ClipEditor e;
    e.open(editor_test::frames(3));
    Canvas c(1280, 720);
    c.words[size_t(719) * 1280 + 1279] = 0xFF808080u;
    c.words[size_t(719) * 1280 + 1278] = 0x80FF0000u;
    e.draw(c.canvas);
    EXPECT_EQ(c.at(1270, 719), 0xA0000000u);
    EXPECT_EQ(c.at(1279, 719), 0xFF2F2F2Fu);  // alpha 95 + 160, each channel 95 * 255 * 128 / 255 / 255
    EXPECT_EQ(c.at(1278, 719), 0xCF3A0000u);  // alpha 47 + 160, red 95 * 128 * 255 / 255 / 207
}

TEST(ClipEditorScreen, MarksPlayheadAndHover) {
    kr::ClipEditor e;
    e.open(editor_test::frames(10, 64, 36));
    e.set_range(5, 5);
    e.playing = false;
    Canvas c(1280, 720);
    e.draw(c.canvas);
    const int s = 2;
    auto pos = [&](int k) { return e.strip_x + int((k + 0.5) * e.strip_w / 10.0); };
    const int bar_y = e.strip_y - s;                      // within the bars, above the strip
    EXPECT_EQ(c.at(pos(5) - s, bar_y), 0xFFE65046u);      // red over green
    EXPECT_EQ(c.at(pos(5), e.strip_y + 5), 0xFFFFFFFFu);  // the white playhead
    EXPECT_EQ(e.preview_index, 5);

    kr::ClipEditorInput in;
    in.mouse_x = pos(8);
    in.mouse_y = e.strip_y + 3;
    e.update(in);
    ASSERT_EQ(e.hovered, 8);
    Canvas h(1280, 720);
    e.draw(h.canvas);
    EXPECT_EQ(h.at(pos(8), e.strip_y + e.strip_h + s), 0xFFFFDC5Au);  // the hover marker, below the mouse cross
    EXPECT_NE(h.at(pos(5), e.strip_y + 5), 0xFFFFFFFFu);              // no playhead
    EXPECT_EQ(e.preview_index, 8);
    // Frames outside the marks are dimmed to a quarter.
    const uint32_t dim = h.at(e.strip_x + 5, e.strip_y + 15);
    EXPECT_EQ(dim & 0xC0C0C0u, 0u);
}

TEST(ClipEditorScreen, PreviewShowsTheCropLarge) {
    // A frame whose left half is red and right half blue, preset 0: the box shows both halves.
    const int w = 64, h = 36;
    std::vector<uint8_t> px(size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[(size_t(y) * w + x) * 4 + (x < w / 2 ? 2 : 0)] = 250;
    kr::ClipEditor e;
    e.open({clip_test::make_frame(px, w, h)});
    Canvas c(1280, 720);
    e.draw(c.canvas);
    // Box: x0 = 16, y9 = 176 + 30 + 12 = 218; 853 x 479 would reach below the
    // bottom line, so 835 x 470; the picture 832 x 468 at (17, 219).
    EXPECT_EQ(c.at(16 + 200, 218 + 200), 0xFFFA0000u);
    EXPECT_EQ(c.at(16 + 650, 218 + 200), 0xFF0000FAu);
    EXPECT_EQ(c.at(15, 300), 0xFFC8C8C8u);  // the border
    EXPECT_EQ(e.preview_columns.size(), 832u);
}

// While the clip plays, the decode worker decompresses the preview's next
// frame ahead; the screen takes it, and a frame the worker could not
// decompress shows the empty box.
TEST(ClipEditorScreen, ThePlayingPreviewTakesTheNextFrameFromTheWorker) {
    editor_test::Frames frames = editor_test::frames(6, 64, 36);
    frames[5] = editor_test::broken(64, 36);
    kr::ClipEditor e;
    e.open(frames);
    e.set_range(3, 5);
    e.playhead = 3;
    Canvas c(1280, 720);
    e.draw(c.canvas);
    EXPECT_EQ(e.preview_index, 3);
    ASSERT_TRUE(clip_test::wait_until([&] {
        std::lock_guard lock(e.ahead_mutex);
        return e.ahead_index == 4;
    }));
    e.playhead = e.next_play_frame();
    e.draw(c.canvas);
    EXPECT_EQ(e.preview_index, 4);
    std::vector<uint8_t> want;
    ASSERT_TRUE(frames[4]->decompress(want));
    EXPECT_EQ(e.preview_pixels, want);
    {
        std::lock_guard lock(e.ahead_mutex);
        EXPECT_EQ(e.ahead_index, -1);  // taken
    }
    // The broken frame 5: the worker gives it up, the screen shows the empty box.
    ASSERT_TRUE(clip_test::wait_until([&] {
        std::lock_guard lock(e.ahead_mutex);
        return e.ahead_wanted == -1;
    }));
    e.playhead = e.next_play_frame();
    Canvas broken(1280, 720);
    e.draw(broken.canvas);
    EXPECT_EQ(e.preview_index, -1);
    EXPECT_EQ(broken.at(16 + 400, 218 + 200), 0xFF0C0C0Cu);
    // From the end mark playing goes back to the start mark.
    EXPECT_EQ(e.next_play_frame(), 3);
}

TEST(ClipEditorScreen, OutputLineAndSaveButtonTexts) {
    kr::ClipEditor e;
    e.open(editor_test::frames(10, 40, 30));
    EXPECT_EQ(e.save_label(), "Save as Gif [ENTER]");
    EXPECT_EQ(e.output_line(), "Output: 7 frames - 0.2s - 20x15 px");
    e.bytes_per_pixel = 0.5;
    EXPECT_EQ(e.output_line(), "Output: 7 frames - 0.2s - 20x15 px - about 0.0 MB");
    e.saving = true;
    e.export_progress = 12;
    e.export_total = 40;
    EXPECT_EQ(e.save_label(), "Saving gif... 12/40");
    Canvas c(1280, 720);
    e.draw(c.canvas);
    EXPECT_EQ(e.buttons[0].id, 1);  // still clickable
    e.saving = false;
}

}  // namespace

/*
 * Feeds the clip editor made-up keys, clicks and elapsed time through update() and reads the
 * playhead, marks, playback state and result it leaves. Nothing is drawn here, so the tests write
 * the strip's rectangle and the buttons straight into the editor before they click. Time is faked
 * too, by moving the last update into the past or by spacing the frames a second apart.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../../scratch_folder.h"
#include "editor_test_support.h"
#include "platform/virtual_keys.h"

namespace {

namespace vk = kr::vk;
using editor_test::age_clock;

// The state before one update, the keys given to it together, and the state and result expected
// afterwards.
struct KeyCase {
    const char* name;
    int playhead, start, end;
    std::vector<int32_t> keys;
    int want_playhead, want_start, want_end;
    bool want_playing;
    int want_result;
};

TEST(ClipEditorInput, KeyTable) {
    const KeyCase cases[] = {
        {"Esc closes", 4, 0, 9, {vk::Escape}, 4, 0, 9, true, 1},
        {"Left stops at 0", 0, 0, 9, {vk::Left, vk::Left}, 0, 0, 9, false, 0},
        {"Right stops at n - 1", 8, 0, 9, {vk::Right, vk::Right}, 9, 0, 9, false, 0},
        {"Home", 7, 2, 8, {vk::Home}, 2, 2, 8, false, 0},
        {"End", 3, 2, 8, {vk::End}, 8, 2, 8, false, 0},
        {"I after the end mark", 7, 1, 5, {vk::Left, 'I'}, 6, 6, 9, false, 0},
        {"O before the start mark", 3, 5, 8, {vk::Right, 'O'}, 4, 0, 4, false, 0},
        {"an unknown key", 3, 0, 9, {'Q', vk::F5}, 3, 0, 9, true, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        kr::ClipEditor e;
        e.open(editor_test::frames(10));
        e.start_mark = c.start;
        e.end_mark = c.end;
        e.playhead = c.playhead;
        e.frame_ms.assign(10, 0);
        // The editor opens playing, and rows that expect it to go on playing would otherwise see
        // the playhead move.
        for (int k = 0; k < 10; ++k) e.frame_ms[size_t(k)] = 1000.0 * k;  // no advance within a test
        kr::ClipEditorInput in;
        in.keys = c.keys;
        EXPECT_EQ(e.update(in), c.want_result);
        EXPECT_EQ(e.playhead, c.want_playhead);
        EXPECT_EQ(e.start_mark, c.want_start);
        EXPECT_EQ(e.end_mark, c.want_end);
        EXPECT_EQ(e.playing, c.want_playing);
    }
}

TEST(ClipEditorInput, SpaceTogglesAndEnterExportsToClips) {
    const kr::test::ScratchFolder scratch("kr_clip_editor");
    // The export goes to the relative folder "clips", which has to land in the scratch folder.
    const editor_test::InFolder here(scratch.path());
    kr::ClipEditor e;
    e.open(editor_test::frames(4));
    e.play_clock_ms = 12;
    kr::ClipEditorInput in;
    in.keys = {vk::Space};
    e.update(in);
    EXPECT_FALSE(e.playing);
    EXPECT_EQ(e.play_clock_ms, 0);
    in.keys = {vk::Return};
    testing::internal::CaptureStdout();
    e.update(in);
    // The writer thread prints the line looked for below, so it must have finished before the
    // capture ends.
    e.join_gif_writer();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("gif written: clips/gif_"), std::string::npos) << out;
    EXPECT_FALSE(e.saving);
}

// Several clicks of both buttons arrive in one update and all fall on the same cell, so both marks
// and the playhead end on frame 3.
TEST(ClipEditorInput, ClicksOnOneStripCellSetBothMarks) {
    kr::ClipEditor e;
    e.open(editor_test::frames(10));
    e.strip_x = 100;
    e.strip_y = 50;
    e.strip_w = 200;
    e.strip_h = 20;
    kr::ClipEditorInput in;
    in.mouse_x = 100 + 75;  // frame 75 * 10 / 200 = 3
    in.mouse_y = 60;
    in.left_clicks = 3;
    in.right_clicks = 2;
    EXPECT_EQ(e.update(in), 0);
    EXPECT_EQ(e.hovered, 3);
    EXPECT_EQ(e.start_mark, 3);
    EXPECT_EQ(e.end_mark, 3);
    EXPECT_EQ(e.playhead, 3);
    EXPECT_EQ(e.mouse_x, 175);

    // The strip covers rows 50 to 69; 50 + 20 = 70 is already outside.
    in.mouse_y = 70;  // the row below the strip
    in.left_clicks = in.right_clicks = 0;
    e.update(in);
    EXPECT_EQ(e.hovered, -1);
}

TEST(ClipEditorInput, AClickOffTheStripPressesTheFirstButtonUnderTheMouse) {
    kr::ClipEditor e;
    e.open(editor_test::frames(5));
    // Position, size and id. The last two share one rectangle, so their order in the list decides
    // which is pressed.
    e.buttons = {{0, 0, 10, 10, 12}, {10, 0, 40, 10, 4}, {10, 0, 40, 10, 3}};
    kr::ClipEditorInput in;
    in.mouse_x = 20;
    in.mouse_y = 5;
    in.left_clicks = 2;
    const char* labels[4] = {};
    // Two clicks in one update count as one press: the scale moves a single step each time, from
    // 50% through 33%, 25% and 100% back to 50%.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(e.update(in), 0);  // the scale button is first; "return" under it stays unpressed
        labels[k] = kr::clip_output_scale_label(e.output_scale);
    }
    EXPECT_STREQ(labels[0], "33%");
    EXPECT_STREQ(labels[1], "25%");
    EXPECT_STREQ(labels[2], "100%");
    EXPECT_STREQ(labels[3], "50%");
    in.mouse_x = 5;
    e.update(in);
    EXPECT_EQ(e.size_preset, 2);
    // Right clicks do not press buttons, so the scale stays at index 1, which is 50%.
    in.right_clicks = 1;
    in.left_clicks = 0;
    in.mouse_x = 20;
    EXPECT_EQ(e.update(in), 0);
    EXPECT_EQ(e.output_scale, 1);
}

TEST(ClipEditorInput, PlaybackClock) {
    kr::ClipEditor e;
    e.open(editor_test::frames(20));
    kr::ClipEditorInput in;
    // Eight frames of 16.67 ms use up about 133 of the 1000 ms, and the remaining 867 or so are
    // dropped.
    age_clock(e, 1000);
    e.update(in);
    EXPECT_EQ(e.playhead, 8);  // at most 8 frames an update
    EXPECT_EQ(e.play_clock_ms, 0);  // what was left is above 250 ms: a stall

    // From the end mark back to the start after 16.67 ms; the next frame lasts a second.
    for (size_t k = 0; k < e.frame_ms.size(); ++k) e.frame_ms[k] = 1000.0 * double(k);
    e.start_mark = 2;
    e.end_mark = 6;
    e.playhead = 6;
    e.play_clock_ms = 0;
    // Leaves about 17 - 16.67 = 0.33 ms on the clock, plus the real time until the update, far too
    // little to leave frame 2.
    age_clock(e, 17);
    e.update(in);
    EXPECT_EQ(e.playhead, 2);
    EXPECT_GT(e.play_clock_ms, 0);
    EXPECT_LT(e.play_clock_ms, 250);
}

// Without frames even Esc returns 0, and opening an empty list leaves the editor closed.
TEST(ClipEditorInput, AClosedEditorDoesNothing) {
    kr::ClipEditor e;
    kr::ClipEditorInput in;
    in.keys = {vk::Escape, vk::Return};
    in.left_clicks = 1;
    EXPECT_EQ(e.update(in), 0);
    e.open({});
    EXPECT_FALSE(e.is_open());
    EXPECT_EQ(e.update(in), 0);
}

}  // namespace

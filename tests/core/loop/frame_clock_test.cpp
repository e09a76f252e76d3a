/*
 * Drives the fixed-step clock with made-up frame times and checks when game ticks fall due. Each
 * frame goes through advance_fixed_step, which decides on a tick and the render blend, and then
 * through end_frame, which counts the drawn frame and the tick. The clock carries its accumulator,
 * tick and pause state from one frame to the next, so the two calls must alternate in that order.
 * No real time is read, which makes the results repeatable.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/loop/frame_clock.h"

namespace {

using kr::FrameClock;
using kr::StepFrame;

StepFrame after(double seconds) {
    StepFrame f;
    f.elapsed = seconds;
    return f;
}

// Runs frames of the same length through the fixed step and the end of frame;
// returns how many of them had a tick due.
int run_frames(FrameClock& c, int frames, double elapsed, StepFrame base = {}) {
    int due = 0;
    for (int i = 0; i < frames; ++i) {
        StepFrame f = base;
        f.elapsed = elapsed;
        kr::advance_fixed_step(c, f);
        // Adds 0 or 1: a frame can have at most one tick due, however long it took.
        due += c.tick_due;
        EXPECT_GE(c.render_alpha, 0.0);
        EXPECT_LE(c.render_alpha, 1.0);
        // The second argument says whether the new wand dialog is open; false lets a due tick be
        // counted.
        kr::end_frame(c, false);
    }
    return due;
}

struct RateCase {
    const char* name;
    double fps;
    int seconds;
    bool automated;
    int min_ticks, max_ticks;
};

// At 30 fps, 2 seconds give 60 frames and so 60 ticks, not 120: the game slows down instead of
// catching up. Automated runs tick on each frame whatever its length, so 288 frames give 288
// ticks.
TEST(FrameClock, TicksPerSecondFollowRealTimeUnlessAutomated) {
    const std::vector<RateCase> cases = {
        {"60 fps", 60, 2, false, 120, 120},
        {"144 fps", 144, 2, false, 119, 121},
        {"30 fps keeps one tick per frame", 30, 2, false, 60, 60},
        {"automated at 144 fps", 144, 2, true, 288, 288},
        {"automated at 5 fps", 5, 2, true, 10, 10},
    };
    for (const RateCase& rc : cases) {
        FrameClock c;
        StepFrame base;
        base.automated = rc.automated;
        const int frames = int(rc.fps * rc.seconds);
        const int due = run_frames(c, frames, 1.0 / rc.fps, base);
        EXPECT_GE(due, rc.min_ticks) << rc.name;
        EXPECT_LE(due, rc.max_ticks) << rc.name;
        EXPECT_EQ(c.tick, due) << rc.name;
        EXPECT_EQ(c.frames_drawn, frames) << rc.name;
        if (rc.automated) {
            EXPECT_EQ(c.render_alpha, 1.0) << rc.name;
        }
    }
}

TEST(FrameClock, At144FpsSomeFramesOnlyRedrawBetweenTicks) {
    FrameClock c;
    // Ten frames first, so that the tick owed at the start is past. A frame at 144 fps is 60 /
    // 144, about 0.42 of a tick, so some frames must fall between ticks.
    run_frames(c, 10, 1.0 / 144);
    bool between = false, idle = false;
    for (int i = 0; i < 144; ++i) {
        kr::advance_fixed_step(c, after(1.0 / 144));
        if (!c.tick_due) idle = true;
        if (c.render_alpha > 0.0 && c.render_alpha < 1.0) between = true;
        EXPECT_EQ(c.no_game_step, !c.tick_due);
        kr::end_frame(c, false);
    }
    EXPECT_TRUE(idle);
    EXPECT_TRUE(between);
}

TEST(FrameClock, FirstFrameTicksWithNoTimePassed) {
    FrameClock c;
    // A new clock owes one tick before any time has passed; the second frame with no time gets
    // none.
    kr::advance_fixed_step(c, after(0));
    EXPECT_TRUE(c.tick_due);
    EXPECT_FALSE(c.no_game_step);
    kr::end_frame(c, false);
    EXPECT_EQ(c.tick, 1);
    kr::advance_fixed_step(c, after(0));
    EXPECT_FALSE(c.tick_due);
}

TEST(FrameClock, StallAddsATenthAndKeepsOneTickOfBacklog) {
    FrameClock c;
    run_frames(c, 60, 1.0 / 60);
    const int before = c.tick;
    kr::advance_fixed_step(c, after(2.0));
    EXPECT_TRUE(c.tick_due);
    EXPECT_LE(c.accumulator, c.tick_length);
    kr::end_frame(c, false);
    // Frames that take no time can drain at most the one tick kept.
    EXPECT_LE(run_frames(c, 10, 0.0), 1);
    // At most one tick from the stalled frame itself and one from the backlog, although 2 seconds
    // hold 120 ticks.
    EXPECT_LE(c.tick - before, 2);
    // The accumulator may end slightly below zero, by a thousandth of a tick; 1e-12 allows for
    // rounding.
    EXPECT_GE(c.accumulator, -0.001 * c.tick_length - 1e-12);
}

TEST(FrameClock, ClipEditorStopsTicksAndEmptiesTheAccumulator) {
    FrameClock c;
    run_frames(c, 5, 1.0 / 60);
    const int before = c.tick;
    StepFrame editor;
    editor.clip_editor_open = true;
    EXPECT_EQ(run_frames(c, 30, 1.0 / 60, editor), 0);
    EXPECT_EQ(c.tick, before);
    // The time spent in the editor is dropped, not saved, so closing it does not release a burst
    // of ticks.
    EXPECT_EQ(c.accumulator, 0.0);
    EXPECT_TRUE(c.no_game_step);
    StepFrame automated_editor = editor;
    automated_editor.automated = true;
    // An open editor wins even over an automated run, which otherwise ticks on each frame.
    EXPECT_EQ(run_frames(c, 3, 1.0, automated_editor), 0);
}

TEST(FrameClock, PauseKeepsTheTickCountingButStopsTheGame) {
    FrameClock c;
    StepFrame press;
    press.pause_request = true;
    press.elapsed = 1.0 / 60;
    kr::advance_fixed_step(c, press);
    EXPECT_TRUE(c.pause);
    EXPECT_TRUE(c.no_game_step);
    kr::end_frame(c, false);
    for (int i = 0; i < 59; ++i) {
        kr::advance_fixed_step(c, after(1.0 / 60));
        EXPECT_TRUE(c.no_game_step);
        kr::end_frame(c, false);
    }
    // The frame with the press ticks too: 1 + 59 = 60. The next press toggles the pause off.
    EXPECT_EQ(c.tick, 60);
    kr::advance_fixed_step(c, press);
    EXPECT_FALSE(c.pause);
    EXPECT_FALSE(c.no_game_step);
}

TEST(FrameClock, NewWandDialogHoldsTheTick) {
    FrameClock c;
    StepFrame dialog;
    dialog.new_wand_dialog_open = true;
    kr::advance_fixed_step(c, dialog);
    EXPECT_TRUE(c.tick_due);
    EXPECT_TRUE(c.no_game_step);
    // The tick stays due but is not counted while the dialog is open, so the tick number holds at
    // 0 although a frame was drawn.
    kr::end_frame(c, true);
    EXPECT_EQ(c.tick, 0);
    EXPECT_EQ(c.frames_drawn, 1);
}

TEST(FrameClock, SpeedDoublesAndHalvesWithinOneTo64) {
    FrameClock c;
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i) {
        kr::apply_speed_request(c, 1);
        seen.push_back(c.speed);
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 4, 8, 16, 32, 64, 64}));
    kr::apply_speed_request(c, 0);
    EXPECT_EQ(c.speed, 64);
    // Six halvings take 64 down to 1; the other two must leave it there.
    for (int i = 0; i < 8; ++i) kr::apply_speed_request(c, -1);
    EXPECT_EQ(c.speed, 1);
}

TEST(FrameClock, RenderAlphaOverride) {
    EXPECT_FALSE(kr::render_alpha_override(nullptr));
    EXPECT_FALSE(kr::render_alpha_override("soon"));
    FrameClock c;
    StepFrame f = after(0);
    f.automated = true;
    f.render_alpha_override = kr::render_alpha_override("0.25");
    kr::advance_fixed_step(c, f);
    EXPECT_EQ(c.render_alpha, 0.25);
    f.automated = false;
    // An override of 7 lies outside the 0 to 1 range, and the blend ends at 1.0.
    f.render_alpha_override = kr::render_alpha_override("7");
    kr::advance_fixed_step(c, f);
    EXPECT_EQ(c.render_alpha, 1.0);
}

}  // namespace

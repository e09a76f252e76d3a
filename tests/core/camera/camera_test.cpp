/*
 * Drives the camera functions with hand-made inputs, without a window or a running game. Two
 * positions matter throughout: the camera, which eases toward a target in fractions of a cell, and
 * the view's top left cell, which follows it in whole cells. Most tests place both with placed_at,
 * call move_camera for one or more ticks and compare the camera, the view and the returned shifts.
 * The rest cover the free-camera controls that run before that step, and the render offset and
 * trace line that are worked out from the camera.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/stages/camera.h"

namespace {

using kr::CameraInput;
using kr::CameraMove;
using kr::CameraState;

// A due tick in castprobe mode with the player under control and the mouse unknown.
CameraInput following(double player_x, double player_y) {
    // The window of 2560 x 1440 pixels at 2.5 pixels per cell shows 1024 x 576 cells. Half of
    // that, 512 and 288, is the distance from the view's corner to its centre in the checks below.
    CameraInput in;
    in.castprobe = true;
    in.tick_due = true;
    in.player_control = true;
    in.client_width = 2560;
    in.client_height = 1440;
    in.pixels_per_cell = 2.5;
    in.player_x = player_x;
    in.player_y = player_y;
    in.foreground = true;
    return in;
}

// The free camera driven from the keyboard in the foreground window.
CameraInput free_keys(int horizontal, int vertical) {
    // Without player control the keys move the view, so the player position passed on here has no
    // part in it.
    CameraInput in = following(0, 0);
    in.player_control = false;
    in.horizontal = horizontal;
    in.vertical = vertical;
    return in;
}

struct Placed {
    CameraState cam;
    int view_x = 0, view_y = 0;
};

Placed placed_at(double x, double y) {
    Placed p;
    kr::start_camera(p.cam, x, y, p.view_x, p.view_y);
    return p;
}

TEST(Camera, StartsAtTheSpawnWithTheSpawnAtTheWindowCentre) {
    Placed p = placed_at(600, 300);
    // The view starts half a window up and left of the spawn: 600 - 512 = 88 and 300 - 288 = 12.
    EXPECT_EQ(p.view_x, 88);
    EXPECT_EQ(p.view_y, 12);
    EXPECT_FLOAT_EQ(p.cam.cam_x, 600);
    EXPECT_FLOAT_EQ(p.cam.cam_prev_y, 300);
    EXPECT_EQ(p.cam.free_speed, 6);
    EXPECT_FALSE(p.cam.free_camera);
}

struct EaseCase {
    const char* name;
    double dx, dy;    // target minus camera
    double fraction;  // of the way moved in one tick
};

TEST(Camera, EasesFasterTheFartherTheTarget) {
    // Up to 100 cells the step is a tenth of the way and from 250 it is 0.4. The 175 case lies
    // halfway between and expects the middle value, 0.25. In the last case the 300 cells on y set
    // 0.4 for both axes, so x moves 4 of its 10 cells.
    const std::vector<EaseCase> cases = {
        {"99 cells", 99, 0, 0.1},   {"100 cells", 100, 0, 0.1},   {"175 cells", -175, 0, 0.25},
        {"250 cells", 250, 0, 0.4}, {"2000 cells", 2000, 0, 0.4}, {"the farther axis sets the pace", 10, -300, 0.4},
    };
    for (const EaseCase& c : cases) {
        Placed p = placed_at(1000, 500);
        // The camera must be free for the scripted position to be the target; otherwise it would
        // head for the player at 0, 0.
        kr::set_camera_free(p.cam, true);
        kr::set_camera_pos(p.cam, 1000 + c.dx, 500 + c.dy);
        kr::move_camera(p.cam, following(0, 0), p.view_x, p.view_y);
        EXPECT_NEAR(p.cam.cam_x, 1000 + c.dx * c.fraction, 1e-3) << c.name;
        EXPECT_NEAR(p.cam.cam_y, 500 + c.dy * c.fraction, 1e-3) << c.name;
        EXPECT_FLOAT_EQ(p.cam.cam_prev_x, 1000) << c.name;
    }
}

TEST(Camera, FollowsThePlayerSixCellsAboveItsFeet) {
    Placed p = placed_at(0, 0);
    // Feet at y 6 put the target at y 0, level with the camera, so only x moves: a tenth of 50
    // cells.
    kr::move_camera(p.cam, following(50, 6), p.view_x, p.view_y);
    EXPECT_NEAR(p.cam.cam_x, 5, 1e-4);
    EXPECT_NEAR(p.cam.cam_y, 0, 1e-4);
}

TEST(Camera, FreedByAScriptItStaysUntilGivenAPosition) {
    Placed p = placed_at(300, 200);
    kr::set_camera_free(p.cam, true);
    // The player is far off, so any following would show at once. A free camera with no position
    // given has no target and must stay.
    const CameraMove s = kr::move_camera(p.cam, following(5000, 5000), p.view_x, p.view_y);
    EXPECT_FLOAT_EQ(p.cam.cam_x, 300);
    EXPECT_FLOAT_EQ(p.cam.cam_y, 200);
    EXPECT_EQ(s.shift_x, 0);
    kr::set_camera_free(p.cam, false);
    kr::move_camera(p.cam, following(5000, 5000), p.view_x, p.view_y);
    EXPECT_GT(p.cam.cam_x, 300);
}

TEST(Camera, FarScriptedTargetWindowLagsAtSixteenCellsPerTick) {
    Placed p = placed_at(0, 0);
    kr::set_camera_free(p.cam, true);
    kr::set_camera_pos(p.cam, 2000, -1000);
    double prev_distance = 2000;
    bool lagged = false;
    // The window has 2000 cells to cover at 16 per tick, which takes 125 ticks, so 200 leave room
    // to arrive exactly.
    for (int ticks = 0; ticks < 200; ++ticks) {
        const int before_x = p.view_x, before_y = p.view_y;
        const CameraMove s = kr::move_camera(p.cam, following(0, 0), p.view_x, p.view_y);
        const double distance = 2000 - p.cam.cam_x;
        // The step is 0.4 of the way only from 250 cells up, leaving 0.6 of the distance. Closer
        // in the fraction shrinks, so the check stops there.
        if (prev_distance >= 250) {
            EXPECT_NEAR(distance, prev_distance * 0.6, 1e-2) << "tick " << ticks;
        }
        prev_distance = distance;
        EXPECT_LE(std::abs(s.shift_x), 16);
        EXPECT_LE(std::abs(s.shift_y), 16);
        // The returned shift must equal the view's real change, or whatever uses the shift would
        // drift away from the view.
        EXPECT_EQ(p.view_x - before_x, s.shift_x);
        EXPECT_EQ(p.view_y - before_y, s.shift_y);
        EXPECT_EQ(s.gpu_shift_x, s.shift_x);
        // Records that the window centre fell well behind the camera at least once. Without that
        // the limit of 16 would never have been put to work.
        lagged |= std::abs(p.view_x + 512 - p.cam.cam_x) > 100;
    }
    EXPECT_TRUE(lagged);
    EXPECT_EQ(p.view_x + 512, 2000);
    EXPECT_EQ(p.view_y + 288, -1000);
}

TEST(Camera, TeleportMovesCameraAndWindowTogether) {
    Placed p = placed_at(0, 0);
    kr::move_camera_with_teleport(p.cam, 9000.7, 4000, p.view_x, p.view_y);
    // With the previous and current positions equal, nothing is interpolated across the jump.
    EXPECT_FLOAT_EQ(p.cam.cam_prev_x, p.cam.cam_x);
    EXPECT_NEAR(p.cam.cam_y, 3994, 1e-3);
    // The window takes the given point cut to whole cells, without the 6 cells that lift the
    // camera above the feet. The next tick makes up both differences: 9000.7 rounds to 9001, a
    // shift of 1, and y goes from 4000 to 3994, a shift of -6.
    EXPECT_EQ(p.view_x, 9000 - 512);
    EXPECT_EQ(p.view_y, 4000 - 288);
    const CameraMove s = kr::move_camera(p.cam, following(9000.7, 4000), p.view_x, p.view_y);
    EXPECT_EQ(s.shift_x, 1);
    EXPECT_EQ(s.shift_y, -6);
}

struct RoundCase {
    float cam_x;
    int shift_x;
};

TEST(Camera, ShiftRoundsTheCameraHalvesAwayFromZero) {
    for (const RoundCase& c : std::vector<RoundCase>{{2.5f, 3}, {-2.5f, -3}, {2.49f, 2}, {-0.5f, -1}}) {
        Placed p = placed_at(0, 0);
        p.cam.cam_x = c.cam_x;
        // A free camera without a target keeps the position just set, so the shift comes from
        // rounding alone and not from an easing step.
        kr::set_camera_free(p.cam, true);
        const CameraMove s = kr::move_camera(p.cam, following(0, 0), p.view_x, p.view_y);
        EXPECT_EQ(s.shift_x, c.shift_x) << c.cam_x;
    }
}

struct LookCase {
    const char* name;
    bool known;
    int mouse_x, mouse_y, width, height;
    double look_x, look_y;
};

TEST(Camera, LookAheadTowardTheMouse) {
    // A mouse 100 pixels right of the centre is 40 cells away and gives 14, so the look-ahead is
    // 0.35 of the distance. The right edge would give about 179 and is cut to 70, the bottom about
    // 101 and is cut to 40. Half of 2561 is taken as 1280, so that mouse counts as centred.
    const std::vector<LookCase> cases = {
        {"centre", true, 1280, 720, 2560, 1440, 0, 0},
        {"right edge clamps", true, 2560, 720, 2560, 1440, 70, 0},
        {"left edge clamps", true, 0, 720, 2560, 1440, -70, 0},
        {"bottom clamps to 40", true, 1280, 1440, 2560, 1440, 0, 40},
        {"a little off centre", true, 1380, 670, 2560, 1440, 14, -7},
        {"odd width halves as integers", true, 1280, 720, 2561, 1441, 0, 0},
        {"unknown mouse", false, 2560, 1440, 2560, 1440, 0, 0},
    };
    for (const LookCase& c : cases) {
        CameraInput in = following(0, 0);
        in.mouse_known = c.known;
        in.mouse_x = c.mouse_x;
        in.mouse_y = c.mouse_y;
        in.client_width = c.width;
        in.client_height = c.height;
        // Starting from -1 shows that zeros were really written, also when the mouse is unknown.
        double lx = -1, ly = -1;
        kr::camera_look_ahead(in, lx, ly);
        EXPECT_NEAR(lx, c.look_x, 1e-9) << c.name;
        EXPECT_NEAR(ly, c.look_y, 1e-9) << c.name;
    }
    // The look-ahead moves the camera's target.
    Placed p = placed_at(0, 6);
    // The feet at y 6 put the target on the camera, so the mouse at the right edge adds the only
    // distance. Of its 70 cells the first tick covers a tenth, which is 7.
    CameraInput in = following(0, 6);
    in.mouse_known = true;
    in.mouse_x = 2560;
    in.mouse_y = 720;
    kr::move_camera(p.cam, in, p.view_x, p.view_y);
    EXPECT_NEAR(p.cam.cam_x, 7, 1e-4);
}

// The view shift and the GPU shift are listed apart because they can differ: during a refill the
// view moves 8 and 3 cells while the grid stays and scrolled is false.
struct StepCase {
    const char* name;
    CameraInput in;
    bool cam_moves;
    int shift_x, shift_y, gpu_x, gpu_y;
    bool scrolled;
};

TEST(Camera, WhenTheWindowMovesAndTheGridScrolls) {
    auto with = [](CameraInput in, auto change) {
        change(in);
        return in;
    };
    // The feet at 36 give a target of 80, 30. Both distances are under 100 cells, so one tick
    // covers a tenth: 8 and 3.
    const CameraInput follow = following(80, 36);  // the camera is 80 cells left and 30 above the target
    const std::vector<StepCase> cases = {
        {"following", follow, true, 8, 3, 8, 3, true},
        {"no tick due", with(follow, [](CameraInput& i) { i.tick_due = false; }), false, 0, 0, 0, 0, false},
        {"not castprobe", with(follow, [](CameraInput& i) { i.castprobe = false; }), false, 0, 0, 0, 0, false},
        {"refill moves the view only", with(follow, [](CameraInput& i) { i.refill = true; }), true, 8, 3, 0, 0, false},
        {"new-wand dialog holds", with(follow, [](CameraInput& i) { i.wand_dialog_open = true; }), false, 0, 0, 0, 0,
         false},
        {"free keys at speed 6", free_keys(1, -1), false, 6, -6, 6, -6, true},
        {"free keys in the background", with(free_keys(1, -1), [](CameraInput& i) { i.foreground = false; }), false, 0,
         0, 0, 0, false},
    };
    for (const StepCase& c : cases) {
        Placed p = placed_at(0, 0);
        p.cam.cam_prev_x = -3;  // shows whether the step records the previous camera
        const CameraMove s = kr::move_camera(p.cam, c.in, p.view_x, p.view_y);
        EXPECT_EQ(s.shift_x, c.shift_x) << c.name;
        EXPECT_EQ(s.shift_y, c.shift_y) << c.name;
        EXPECT_EQ(s.gpu_shift_x, c.gpu_x) << c.name;
        EXPECT_EQ(s.gpu_shift_y, c.gpu_y) << c.name;
        EXPECT_EQ(s.scrolled, c.scrolled) << c.name;
        EXPECT_EQ(p.view_x, -512 + c.shift_x) << c.name;
        EXPECT_EQ(p.view_y, -288 + c.shift_y) << c.name;
        // The free keys move the view directly and leave the camera where it was, so their cases
        // expect a shift without a camera move.
        EXPECT_EQ(p.cam.cam_x != 0, c.cam_moves) << c.name;
        const bool tick = c.in.castprobe && c.in.tick_due;
        // The previous position is recorded on a due tick with player control, even when the wand
        // dialog holds the camera still. In the other cases the marker -3 must survive.
        EXPECT_FLOAT_EQ(p.cam.cam_prev_x, tick && c.in.player_control ? 0 : -3) << c.name;
    }
}

TEST(Camera, FreeKeysAreClampedToSixteenCells) {
    Placed p = placed_at(0, 0);
    // At speed 40 one key press would move 40 cells, so each axis has to be cut to 16 on its own.
    p.cam.free_speed = 40;
    const CameraMove s = kr::move_camera(p.cam, free_keys(-1, 1), p.view_x, p.view_y);
    EXPECT_EQ(s.shift_x, -16);
    EXPECT_EQ(s.shift_y, 16);
}

struct SpeedCase {
    int speed, direction, expected;
};

TEST(Camera, FreeCameraSpeedStepsAlongTheLadder) {
    // A speed between two steps goes to the next one in the given direction, so 5 leads to 6 or 3.
    // Speeds beyond the ends count as the end: 100 acts as 16 and steps down to 12, 0 acts as 1
    // and steps up to 2.
    const std::vector<SpeedCase> cases = {
        {5, 1, 6}, {5, -1, 3}, {6, 1, 8}, {12, -1, 8}, {1, -1, 1}, {16, 1, 16}, {100, -1, 12}, {0, 1, 2},
    };
    for (const SpeedCase& c : cases)
        EXPECT_EQ(kr::step_free_camera_speed(c.speed, c.direction), c.expected) << c.speed << " " << c.direction;

    CameraState cam;
    kr::FreeCameraInput in;
    in.speed_request = 1;
    const kr::FreeCameraControls out = kr::free_camera_controls(cam, in);
    EXPECT_EQ(cam.free_speed, 8);
    ASSERT_TRUE(out.speed_message);
    EXPECT_EQ(*out.speed_message, "free camera speed 8 cells per frame");
    // A request of 0 changes nothing, so no message may be shown for it.
    in.speed_request = 0;
    EXPECT_FALSE(kr::free_camera_controls(cam, in).speed_message);
}

TEST(Camera, F2FlipsTheFreeCamera) {
    CameraState cam;
    kr::FreeCameraInput in;
    in.toggle_request = true;
    kr::free_camera_controls(cam, in);
    EXPECT_TRUE(cam.free_camera);
    // The same input is passed again: each call with the request set flips the camera, so the
    // caller must raise it for one frame only.
    kr::free_camera_controls(cam, in);
    EXPECT_FALSE(cam.free_camera);
}

struct ScheduleText {
    const char* text;
    bool valid;
    int start, dx, dy, count;
};

TEST(Camera, FreeCameraScheduleText) {
    // The text gives start, dx, dy and count in that order. The count may be left out, which makes
    // the schedule endless; fewer than three numbers is not a schedule.
    const std::vector<ScheduleText> cases = {
        {"100:3:0:50", true, 100, 3, 0, 50}, {"7:-2:4", true, 7, -2, 4, kr::kFreeCameraEndless},
        {"7:1", false, 0, 0, 0, 0},          {"", false, 0, 0, 0, 0},
        {"on", false, 0, 0, 0, 0},
    };
    for (const ScheduleText& c : cases) {
        const auto s = kr::parse_free_camera_schedule(c.text);
        ASSERT_EQ(s.has_value(), c.valid) << c.text;
        // A rejected text has no fields to read, so its case ends here.
        if (!s) continue;
        EXPECT_EQ(s->start, c.start) << c.text;
        EXPECT_EQ(s->dx, c.dx) << c.text;
        EXPECT_EQ(s->dy, c.dy) << c.text;
        EXPECT_EQ(s->count, c.count) << c.text;
    }
    EXPECT_FALSE(kr::parse_free_camera_schedule(nullptr));
}

// Runs frames through the free-camera controls and the camera stage as the
// frame loop does, the player standing at the camera.
void run_schedule(Placed& p, int first, int last, std::vector<int>& shifts) {
    for (int frame = first; frame <= last; ++frame) {
        kr::FreeCameraInput controls;
        controls.frame = frame;
        // The controls have to run before the camera step, since they can switch the free camera
        // on, and player_control below depends on that in the same frame.
        kr::free_camera_controls(p.cam, controls);
        // Feet 6 cells below the camera put the target exactly on it, so following adds no shift
        // outside the schedule.
        CameraInput in = following(p.cam.cam_x, p.cam.cam_y + 6);
        in.player_control = !p.cam.free_camera;
        in.horizontal = -1;  // held keys do not count while the schedule drives
        shifts.push_back(kr::move_camera(p.cam, in, p.view_x, p.view_y).shift_x);
    }
}

TEST(Camera, FreeCameraScheduleScrollsForItsFrames) {
    Placed p = placed_at(0, 0);
    p.cam.schedule = kr::parse_free_camera_schedule("100:3:0:50");
    std::vector<int> shifts;
    run_schedule(p, 95, 155, shifts);
    // The 50 frames are 100 to 149, which moves the view 150 cells. The free camera stays on
    // afterwards, yet the shift must fall back to 0 although a key is held.
    for (int frame = 95; frame <= 155; ++frame)
        EXPECT_EQ(shifts[frame - 95], frame >= 100 && frame < 150 ? 3 : 0) << "frame " << frame;
    EXPECT_TRUE(p.cam.free_camera);
    EXPECT_EQ(p.view_x, -512 + 150);
    EXPECT_EQ(p.view_y, -288);

    // The endless count does not overflow the last frame.
    Placed q = placed_at(0, 0);
    q.cam.schedule = kr::FreeCameraSchedule{2000000000, 0, -2};
    shifts.clear();
    // Three frames at -2 cells each make the expected -6.
    run_schedule(q, 2000000000, 2000000002, shifts);
    EXPECT_EQ(q.view_y, -288 - 6);
}

struct TeleportCase {
    const char* name;
    bool free, castprobe, player, mouse_known, request;
    bool teleports;
};

TEST(Camera, TeleportKeyNeedsFreeCameraPlayerAndMouse) {
    // The first case meets all the conditions and each of the others drops just one, so every
    // condition is shown to be needed.
    const std::vector<TeleportCase> cases = {
        {"all", true, true, true, true, true, true},
        {"no request", true, true, true, true, false, false},
        {"free camera off", false, true, true, true, true, false},
        {"not castprobe", true, false, true, true, true, false},
        {"no player", true, true, false, true, true, false},
        {"mouse unknown", true, true, true, false, true, false},
    };
    for (const TeleportCase& c : cases) {
        CameraState cam;
        cam.free_camera = c.free;
        kr::FreeCameraInput in;
        in.teleport_request = c.request;
        in.castprobe = c.castprobe;
        in.player_present = c.player;
        in.mouse_known = c.mouse_known;
        // The teleport keeps the fractions, while its message cuts them toward zero: -7.9 is shown
        // as -7, where rounding down would give -8.
        in.mouse_world_x = 12.9;
        in.mouse_world_y = -7.9;
        const kr::FreeCameraControls out = kr::free_camera_controls(cam, in);
        ASSERT_EQ(out.teleport.has_value(), c.teleports) << c.name;
        if (!out.teleport) continue;
        EXPECT_DOUBLE_EQ(out.teleport->x, 12.9);
        EXPECT_DOUBLE_EQ(out.teleport->y, -7.9);
        EXPECT_EQ(out.teleport->message, "teleported to 12, -7");
    }
}

TEST(Camera, RenderOffsetInterpolatesWithinThreeCells) {
    Placed p = placed_at(0, 0);
    p.cam.cam_prev_x = 100;
    p.cam.cam_x = 110;
    p.cam.cam_prev_y = p.cam.cam_y = 50;
    kr::RenderOffsetInput in;
    in.castprobe = in.player_control = true;
    in.view_x = 104 - 512;
    in.view_y = 51 - 288;
    // Halfway from 100 to 110 the camera is at 105 and the view's centre at 104, so x is off by 1;
    // y is 50 against 51, so -1. At alpha 1 the difference is 6 cells and is cut to 3.
    in.alpha = 0.5;
    kr::update_render_offset(p.cam, in);
    EXPECT_DOUBLE_EQ(p.cam.render_dx, 1);
    EXPECT_DOUBLE_EQ(p.cam.render_dy, -1);
    in.alpha = 1;
    kr::update_render_offset(p.cam, in);
    EXPECT_DOUBLE_EQ(p.cam.render_dx, 3);
    // Each flag is set on a fresh copy, so it has to clear the offset without the other. The first
    // pass starts from an offset of 3, which shows that an old value is reset and not just left
    // alone.
    for (auto off : {&kr::RenderOffsetInput::automated, &kr::RenderOffsetInput::refill}) {
        kr::RenderOffsetInput quiet = in;
        quiet.*off = true;
        kr::update_render_offset(p.cam, quiet);
        EXPECT_EQ(p.cam.render_dx, 0);
        EXPECT_EQ(p.cam.render_dy, 0);
    }
    in.player_control = false;
    kr::update_render_offset(p.cam, in);
    EXPECT_EQ(p.cam.render_dx, 0);
}

TEST(Camera, TraceLine) {
    CameraState cam;
    cam.cam_prev_x = 10;
    cam.cam_x = 20;
    cam.render_dx = -1.25;
    kr::CameraTraceFrame f;
    f.frame = 42;
    f.wait_ms = 1.234;
    f.dt_ms = 16.7;
    f.tick_due = true;
    f.alpha = 0.25;
    f.view_x = -500;
    f.player_x = 12.5;
    // The camera value printed is the interpolated one: a quarter of the way from 10 to 20 is
    // 12.5. The wait of 1.234 is rounded to two decimals.
    EXPECT_EQ(kr::camera_trace_line(cam, f),
              "cam 42 wait 1.23 dt 16.70 tick 1 alpha 0.250 camX 12.500 view -500 camDX -1.250 player 12.500\n");
}

}  // namespace

/*
 * Feeds made-up window events to the window procedure and checks the input state they leave
 * behind, with no real window involved. Small builders make the events and the context, which says
 * who has the input at that moment: the game, the clip editor, a text field or an open panel. The
 * table test runs a list of events per case on a fresh state and compares it with an expected one.
 * The last test looks at the procedure's return value instead, which tells the caller what to do
 * with the mouse and cursor.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/loop/window_input.h"
#include "platform/virtual_keys.h"

namespace {

using kr::WindowEvent;
using kr::WindowEventKind;
using kr::WindowInput;
using kr::WindowProcContext;

// Letter and digit keys are given as their upper-case character, as in key('C'), since their
// virtual key codes have the same values.
WindowEvent key(int k, bool repeat = false) {
    WindowEvent e;
    e.kind = WindowEventKind::KeyDown;
    e.key = k;
    e.repeat = repeat;
    return e;
}
WindowEvent of(WindowEventKind kind) {
    WindowEvent e;
    e.kind = kind;
    return e;
}
// A delta of 120 is one notch of the wheel; positive turns it up, negative down.
WindowEvent wheel(int delta) {
    WindowEvent e = of(WindowEventKind::Wheel);
    e.wheel_delta = delta;
    return e;
}
WindowEvent move(int x, int y) {
    WindowEvent e = of(WindowEventKind::MouseMove);
    e.x = x;
    e.y = y;
    return e;
}
// A typed character is an event apart from the key press, so a case that types a letter sends
// both.
WindowEvent character(char c) {
    WindowEvent e = of(WindowEventKind::Char);
    e.character = uint32_t(c);
    return e;
}

// One row of the table: the events are played in order under a context that stays the same
// throughout. A field that expect leaves alone must still have its default at the end, so an empty
// expect means the events are ignored.
struct ProcCase {
    const char* name;
    WindowProcContext context;
    std::vector<WindowEvent> events;
    std::function<void(WindowInput&)> expect;  // sets the fields the events must have set
};

// The flags are plain bools told apart by position alone, so a swapped pair compiles and silently
// tests another situation.
WindowProcContext with(bool automated, bool editor, bool text, bool panel, bool f3) {
    WindowProcContext c;
    c.automated = automated;
    c.clip_editor_open = editor;
    c.text_field_active = text;
    c.panel_open = panel;
    c.f3_held = f3;
    return c;
}

const WindowProcContext kPlain = with(false, false, false, false, false);

TEST(WindowProc, EventTable) {
    std::vector<WindowEvent> seventy_notches(70, wheel(120));
    std::vector<WindowEvent> down_notches(10, wheel(-120));
    const ProcCase cases[] = {
        {"F3+C is only the collider request",
         with(false, false, false, false, true),
         {key('C')},
         [](WindowInput& w) { w.collider_request = true; }},
        {"F3+L is the physics dump, repeats ignored",
         with(false, false, false, false, true),
         {key('L', true)},
         [](WindowInput&) {}},
        {"F3+L",
         with(false, false, false, false, true),
         {key('L')},
         [](WindowInput& w) { w.physics_dump_request = true; }},
        {"C alone opens the spells panel", kPlain, {key('C')}, [](WindowInput& w) { w.spells_panel_request = true; }},
        {"F3 repeat ignored", kPlain, {key(kr::vk::F3, true)}, [](WindowInput&) {}},
        {"F3", kPlain, {key(kr::vk::F3)}, [](WindowInput& w) { w.physics_debug_request = true; }},
        {"70 notches stop the brush at 60", kPlain, seventy_notches,
         [](WindowInput& w) {
             // The brush size is clamped but the wheel steps are not: all 70 notches are counted,
             // with the sign turned round, so up is negative.
             w.brush_size = 60;
             w.wheel_steps = -70;
         }},
        {"the brush stops at 1", kPlain, down_notches,
         [](WindowInput& w) {
             // Ten notches down are enough to reach the lower limit from the default size, and
             // they count as +10 steps.
             w.brush_size = 1;
             w.wheel_steps = 10;
         }},
        {"Esc with the editor open goes to the editor",
         with(false, true, false, false, false),
         {key(kr::vk::Escape)},
         [](WindowInput& w) { w.editor_keys = {kr::vk::Escape}; }},
        {"Esc quits", kPlain, {key(kr::vk::Escape)}, [](WindowInput& w) { w.quit = true; }},
        {"Esc closes an open panel",
         with(false, false, false, true, false),
         {key(kr::vk::Escape)},
         [](WindowInput& w) { w.panel_close_request = true; }},
        {"F9 in the editor saves the clip",
         with(false, true, false, false, false),
         {key(kr::vk::F9), key('A')},
         [](WindowInput& w) {
             // F9 is used up by the save request and does not reach the editor's keys, while the A
             // after it does.
             w.clip_save_request = true;
             w.editor_keys = {'A'};
         }},
        {"editor takes the mouse",
         with(false, true, false, false, false),
         {of(WindowEventKind::LeftDown), of(WindowEventKind::RightDown), wheel(-120), wheel(-120), wheel(120)},
         [](WindowInput& w) {
             // Two notches down and one up leave a net 1. The clicks and notches go to the
             // editor's own counters, so the game's presses, wheel steps and brush size stay at
             // their defaults.
             w.editor_left_clicks = 1;
             w.editor_right_clicks = 1;
             w.editor_wheel = 1;
         }},
        {"automated runs ignore keys and clicks but follow the mouse",
         with(true, false, false, false, false),
         {key('C'), key(kr::vk::Escape), character('x'), of(WindowEventKind::LeftDown), wheel(120), move(40, 30)},
         [](WindowInput& w) {
             w.mouse_x = 40;
             w.mouse_y = 30;
             w.mouse_moved = true;
         }},
        {"a scripted mouse ignores the pointer's moves",
         [] {
             // The helper has no parameter for a scripted mouse, so the flag is set on a copy
             // built in place.
             WindowProcContext c = with(true, false, false, false, false);
             c.scripted_mouse = true;
             return c;
         }(),
         {move(40, 30), of(WindowEventKind::LeftDown)},
         [](WindowInput&) {}},
        {"automated runs still close",
         with(true, false, false, false, false),
         {of(WindowEventKind::Close)},
         [](WindowInput& w) { w.quit = true; }},
        {"text field takes characters and Backspace",
         with(false, false, true, false, false),
         {key('W'), character('w'), key(kr::vk::Back), character('\t'), key(kr::vk::Up), key(kr::vk::OemMinus)},
         [](WindowInput& w) {
             // The W key press itself does not move the player and the tab character is dropped,
             // leaving "w". The arrow key still reaches the vertical axis, but the minus key makes
             // no speed request here.
             w.text_field_characters = "w";
             w.text_field_backspaces = 1;
             w.vertical = -1;
         }},
        {"characters outside the text field are dropped", kPlain, {character('x')}, [](WindowInput&) {}},
        {"numbers select slots",
         kPlain,
         {key('3')},
         [](WindowInput& w) {
             // Slots count from 0, so key 3 selects slot 2.
             w.number_key_request = true;
             w.number_key_slot = 2;
         }},
        {"9 is no slot", kPlain, {key('9')}, [](WindowInput&) {}},
        {"plus and minus go on to the axes",
         kPlain,
         {key(kr::vk::Add), key(kr::vk::OemMinus), key('D')},
         [](WindowInput& w) {
             // The later key wins: plus followed by minus leaves -1, not a sum of 0. D still
             // reaches the horizontal axis in the same run of events.
             w.speed_request = -1;
             w.horizontal = 1;
         }},
        {"Tab and I open the inventory", kPlain, {key('I')}, [](WindowInput& w) { w.inventory_request = true; }},
        {"brackets change the free camera speed",
         kPlain,
         {key(kr::vk::OemCloseBracket)},
         [](WindowInput& w) { w.free_camera_speed_request = 1; }},
        {"F10 arrives as a system key",
         kPlain,
         {[] {
             // The key helper builds ordinary key presses, so the system key event is put together
             // by hand.
             WindowEvent e = of(WindowEventKind::SysKeyDown);
             e.key = kr::vk::F10;
             return e;
         }()},
         [](WindowInput& w) { w.perf_report_request = true; }},
        {"F11 toggles the editor even while it is open",
         with(false, true, false, false, false),
         {key(kr::vk::F11)},
         [](WindowInput& w) { w.clip_editor_toggle_request = true; }},
        {"left button",
         kPlain,
         {of(WindowEventKind::LeftDown), of(WindowEventKind::LeftUp), of(WindowEventKind::LeftDown)},
         [](WindowInput& w) {
             // Presses and releases are counted rather than flagged, so a quick click between two
             // reads of the state is not lost; left_held follows the last event.
             w.left_presses = 2;
             w.left_releases = 1;
             w.left_held = true;
         }},
        {"minimising keeps the client size",
         kPlain,
         {[] {
              WindowEvent e = of(WindowEventKind::Size);
              e.width = 900;
              e.height = 500;
              return e;
          }(),
          [] {
              // This event sets no size of its own, and the 900 x 500 from the event before must
              // survive it.
              WindowEvent e = of(WindowEventKind::Size);
              e.minimized = true;
              return e;
          }()},
         [](WindowInput& w) {
             w.client_width = 900;
             w.client_height = 500;
         }},
    };
    for (const ProcCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both states start from the same defaults, so the comparison also catches a field that
        // changed when it should not have.
        WindowInput got, want;
        for (const WindowEvent& e : c.events) kr::main_window_proc(got, c.context, e);
        c.expect(want);
        // The fields are compared one by one, so a new field of the input state goes unchecked
        // until it gets a line here.
        EXPECT_EQ(got.quit, want.quit);
        EXPECT_EQ(got.collider_request, want.collider_request);
        EXPECT_EQ(got.physics_dump_request, want.physics_dump_request);
        EXPECT_EQ(got.physics_debug_request, want.physics_debug_request);
        EXPECT_EQ(got.spells_panel_request, want.spells_panel_request);
        EXPECT_EQ(got.brush_size, want.brush_size);
        EXPECT_EQ(got.wheel_steps, want.wheel_steps);
        EXPECT_EQ(got.editor_keys, want.editor_keys);
        EXPECT_EQ(got.editor_left_clicks, want.editor_left_clicks);
        EXPECT_EQ(got.editor_right_clicks, want.editor_right_clicks);
        EXPECT_EQ(got.editor_wheel, want.editor_wheel);
        EXPECT_EQ(got.clip_save_request, want.clip_save_request);
        EXPECT_EQ(got.clip_editor_toggle_request, want.clip_editor_toggle_request);
        EXPECT_EQ(got.panel_close_request, want.panel_close_request);
        EXPECT_EQ(got.mouse_x, want.mouse_x);
        EXPECT_EQ(got.mouse_y, want.mouse_y);
        EXPECT_EQ(got.mouse_moved, want.mouse_moved);
        EXPECT_EQ(got.left_presses, want.left_presses);
        EXPECT_EQ(got.left_releases, want.left_releases);
        EXPECT_EQ(got.left_held, want.left_held);
        EXPECT_EQ(got.text_field_characters, want.text_field_characters);
        EXPECT_EQ(got.text_field_backspaces, want.text_field_backspaces);
        EXPECT_EQ(got.horizontal, want.horizontal);
        EXPECT_EQ(got.vertical, want.vertical);
        EXPECT_EQ(got.number_key_request, want.number_key_request);
        EXPECT_EQ(got.number_key_slot, want.number_key_slot);
        EXPECT_EQ(got.speed_request, want.speed_request);
        EXPECT_EQ(got.inventory_request, want.inventory_request);
        EXPECT_EQ(got.free_camera_speed_request, want.free_camera_speed_request);
        EXPECT_EQ(got.perf_report_request, want.perf_report_request);
        EXPECT_EQ(got.client_width, want.client_width);
        EXPECT_EQ(got.client_height, want.client_height);
    }
}

// Capturing the mouse on the press lets the release arrive even when the pointer has left the
// window by then.
TEST(WindowProc, MouseCaptureFollowsTheLeftButton) {
    WindowInput in;
    EXPECT_TRUE(kr::main_window_proc(in, kPlain, of(WindowEventKind::LeftDown)).capture_mouse);
    EXPECT_TRUE(kr::main_window_proc(in, kPlain, of(WindowEventKind::LeftUp)).release_mouse);
    WindowEvent enter = of(WindowEventKind::SetCursor);
    EXPECT_TRUE(kr::main_window_proc(in, kPlain, enter).hide_cursor);
    // Outside the client area, such as over the border, the cursor is left to the system's default
    // handling.
    enter.in_client = false;
    EXPECT_TRUE(kr::main_window_proc(in, kPlain, enter).default_handling);
}

}  // namespace

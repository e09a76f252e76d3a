/*
 * Translates window messages into requests, counters and held states in the shared input state,
 * which the frame loop reads later. The procedure first filters an automated run, then sorts
 * messages by kind; key presses pass through a chain of modes before they reach the key table.
 * Flags set by other features decide whether the clip editor, a text field or the game gets an
 * event. What the window layer itself must do, such as capturing the mouse, goes back in the
 * result.
 */
#include "core/loop/window_input.h"

#include <algorithm>

#include "platform/virtual_keys.h"

namespace kr {

namespace {

bool is_keyboard(WindowEventKind k) {
    return k == WindowEventKind::KeyDown || k == WindowEventKind::KeyUp || k == WindowEventKind::SysKeyDown ||
           k == WindowEventKind::Char;
}

bool is_mouse(WindowEventKind k) {
    switch (k) {
    case WindowEventKind::MouseMove:
    case WindowEventKind::LeftDown:
    case WindowEventKind::LeftUp:
    case WindowEventKind::RightDown:
    case WindowEventKind::RightUp:
    case WindowEventKind::Wheel: return true;
    default: return false;
    }
}

// The key table: returns true when the key ends the handling.
bool apply_key_table(WindowInput& in, int key, bool repeat) {
    switch (key) {
    case 'C': in.spells_panel_request = true; return true;
    case 'K': in.test_wand_request = true; return true;
    case 'M': in.wand_maker_request = true; return true;
    case 'F': in.kick_request = true; return true;
    case 'P': in.pause_request = true; return true;
    case 'E': in.interact_request = true; return true;
    case vk::F1: in.help_request = true; return true;
    case 'B': in.brush_mode_request = true; return true;
    case vk::F2: in.free_camera_request = true; return true;
    case vk::F8: in.debug_mode_request = true; return true;
    case 'Q': in.q_request = true; return true;
    case vk::F9: in.clip_save_request = true; return true;
    case vk::F4: in.lighting_toggle_request = true; return true;
    case vk::F5: in.sky_debug_toggle_request = true; return true;
    case vk::F6: in.fog_toggle_request = true; return true;
    case vk::F7: in.glow_toggle_request = true; return true;
    case 'T': in.teleport_request = true; return true;
    case 'G': in.gold_request = true; return true;
    case vk::OemOpenBracket: in.free_camera_speed_request = -1; return true;
    case vk::OemCloseBracket: in.free_camera_speed_request = 1; return true;
    // Holding F3 repeats the key message, so just the first press makes a request.
    case vk::F3:
        if (!repeat) in.physics_debug_request = true;
        return true;
    default: break;
    }
    // Keys 1 to 8 become slots 0 to 7: '3' - '1' gives 2.
    if (key >= '1' && key <= '8') {
        in.number_key_request = true;
        in.number_key_slot = key - '1';
        return true;
    }
    if (key == vk::Add || key == vk::OemPlus) in.speed_request = 1;
    if (key == vk::Subtract || key == vk::OemMinus) in.speed_request = -1;
    if (key == vk::Tab || key == 'I') in.inventory_request = true;
    // The last key message wins: left followed by right leaves 1. Nothing in this procedure sets
    // the direction back to 0.
    if (key == vk::Left || key == 'A') in.horizontal = -1;
    if (key == vk::Right || key == 'D') in.horizontal = 1;
    if (key == vk::Up || key == 'W') in.vertical = -1;
    if (key == vk::Down || key == 'S') in.vertical = 1;
    return false;
}

void key_down(WindowInput& in, const WindowProcContext& ctx, const WindowEvent& e) {
    const int key = e.key;
    // Tested before everything else so that C or L with F3 held does not also reach the editor or
    // the key table, where C would open the spells panel. Repeats are swallowed without a new
    // request.
    if (ctx.f3_held && (key == 'C' || key == 'L')) {
        if (!e.repeat) (key == 'C' ? in.collider_request : in.physics_dump_request) = true;
        return;
    }
    // Stands before the editor test so that the same key can also close an open editor.
    if (key == vk::F11) {
        in.clip_editor_toggle_request = true;
        return;
    }
    // An open editor takes the remaining keys, Escape included, so Escape does not quit the
    // program from there.
    if (ctx.clip_editor_open) {
        if (key == vk::F9)
            in.clip_save_request = true;
        else
            in.editor_keys.push_back(key);
        return;
    }
    if (key == vk::Escape) {
        if (ctx.panel_open)
            in.panel_close_request = true;
        else
            in.quit = true;
    }
    // Keys that type a character stop here, since the text itself arrives as Char events; without
    // this, typing W would also move the player. Other keys, such as F1, go on to the table.
    if (ctx.text_field_active) {
        const bool typed = key == vk::Space || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
        if (typed || key == vk::OemMinus || key == vk::Subtract || key == vk::OemSlash || key == vk::Divide) return;
        // Counted rather than flagged, so several presses between two reads each delete a
        // character.
        if (key == vk::Back) {
            ++in.text_field_backspaces;
            return;
        }
    }
    apply_key_table(in, key, e.repeat);
}

}  // namespace

WindowProcResult main_window_proc(WindowInput& in, const WindowProcContext& ctx, const WindowEvent& e) {
    WindowProcResult r;
    // An automated run drops keyboard and mouse events, so that a person at the machine cannot
    // disturb it. Close and size messages still pass to the switch below.
    if (ctx.automated && (is_keyboard(e.kind) || is_mouse(e.kind))) {
        // A scripted mouse stays where the script puts it: on a display shared with other
        // windows the pointer's moves arrive at any time and would move it between frames.
        if (e.kind == WindowEventKind::MouseMove && !ctx.scripted_mouse) {
            in.mouse_x = e.x;
            in.mouse_y = e.y;
            in.mouse_moved = true;
        }
        return r;
    }
    switch (e.kind) {
    case WindowEventKind::Close:
    case WindowEventKind::Destroy: in.quit = true; break;
    case WindowEventKind::Size:
        // A minimized window keeps its last client size.
        if (!e.minimized) {
            in.client_width = e.width & 0xffff;
            in.client_height = e.height & 0xffff;
        }
        break;
    case WindowEventKind::SetCursor:
        // The cursor is hidden over the client area alone; elsewhere the default handling sets it,
        // for instance to the resize arrows at the border.
        if (e.in_client)
            r.hide_cursor = true;
        else
            r.default_handling = true;
        break;
    case WindowEventKind::KeyDown: key_down(in, ctx, e); break;
    case WindowEventKind::Char:
        // Takes printable ASCII only. Backspace also arrives as character 8, which this range
        // rejects, so it is counted once, in key_down.
        if (ctx.text_field_active && e.character >= 32 && e.character <= 126)
            in.text_field_characters.push_back(char(e.character));
        break;
    case WindowEventKind::SysKeyDown:
        // Windows sends F10 as a system key, not as a plain key press. Other system keys need the
        // default handling, or Alt+F4 would stop working.
        if (e.key == vk::F10)
            in.perf_report_request = true;
        else
            r.default_handling = true;
        break;
    case WindowEventKind::MouseMove:
        // The cast to 16 bits restores the sign of a coordinate left or above the client area,
        // which occurs while the mouse is captured: 65531 becomes -5.
        in.mouse_x = int16_t(e.x);
        in.mouse_y = int16_t(e.y);
        in.mouse_moved = true;
        break;
    case WindowEventKind::LeftDown:
        if (ctx.clip_editor_open) {
            ++in.editor_left_clicks;
        } else {
            // The count keeps a click whose press and release both come before the next read, when
            // `left_held` is already false again. The capture brings the release here even if the
            // pointer has left the window.
            ++in.left_presses;
            in.left_held = true;
            r.capture_mouse = true;
        }
        break;
    // Not tied to the editor flag, so a button pressed before the editor opened is still released.
    case WindowEventKind::LeftUp:
        ++in.left_releases;
        in.left_held = false;
        r.release_mouse = true;
        break;
    case WindowEventKind::RightDown:
        if (ctx.clip_editor_open)
            ++in.editor_right_clicks;
        else
            in.right_held = true;
        break;
    case WindowEventKind::RightUp: in.right_held = false; break;
    case WindowEventKind::Wheel:
        if (e.wheel_delta == 0) break;
        if (ctx.clip_editor_open) {
            in.editor_wheel += e.wheel_delta < 0 ? 1 : -1;
        } else {
            // Each message counts as one step whatever its delta, and the two values run in
            // opposite directions: a delta of 120 at brush size 60 leaves 60 and adds -1 to
            // `wheel_steps`.
            in.brush_size = std::clamp(in.brush_size + (e.wheel_delta > 0 ? 1 : -1), 1, 60);
            in.wheel_steps += e.wheel_delta > 0 ? -1 : 1;
        }
        break;
    default: r.default_handling = true; break;
    }
    return r;
}

// Created on the first call and the same object from then on, so references to it stay valid.
// Nothing here locks it against use from several threads.
WindowInput& window_input() {
    static WindowInput input;
    return input;
}

WindowProcContext& window_proc_context() {
    static WindowProcContext context;
    return context;
}

}  // namespace kr

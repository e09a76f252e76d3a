/*
 * Turns keys, mouse and scripted switches into the player's control words for the tick. Requests
 * and scripted mouse input are applied to the window input first, so the later steps treat them
 * like real input. Then come movement, the digging out of a stuck player, spinning items, the kick
 * and finally aim and fire, which depend on the inventory and activity flags set earlier. Player
 * position and cell contents come from last frame's read-back. Results leave as control words,
 * cell edits, uploads, callbacks and returned events, while press times and previous button states
 * stay in the control state for the next tick.
 */
#include "behaviours/player_control.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/read_back_record.h"
#include "gpu/read_backs.h"
#include "gpu/recording.h"
#include "platform/key_source.h"
#include "platform/virtual_keys.h"
#include "platform/window_input.h"

namespace kr {

namespace {

// Tested only before a digging edit is added; edits already queued by others count towards it.
constexpr int kUnstickEditCap = 250;
// Radians per tick, so a full turn takes about 94 ticks.
constexpr float kSpinStep = 0.06666667f;
constexpr float kFullTurn = 6.2831855f;

// Only a leading number is needed: "12abc" gives 12, while text without one gives nothing.
std::optional<int> int_of(const std::optional<std::string>& text) {
    int v = 0;
    if (text && std::sscanf(text->c_str(), "%d", &v) == 1) return v;
    return std::nullopt;
}

std::optional<MousePixel> mouse_of(const std::optional<std::string>& text) {
    MousePixel m;
    if (text && std::sscanf(text->c_str(), "%d:%d", &m.x, &m.y) == 2) return m;
    return std::nullopt;
}

// Items are separated by semicolons, and one with fewer than six numbers is dropped without
// affecting the rest.
std::vector<ScriptedDrag> drags_of(const std::optional<std::string>& text) {
    std::vector<ScriptedDrag> out;
    if (!text) return out;
    std::string_view rest = *text;
    while (!rest.empty()) {
        // With no semicolon left, find returns npos and substr takes the whole remainder.
        const size_t end = rest.find(';');
        const std::string item(rest.substr(0, end));
        ScriptedDrag d;
        if (std::sscanf(item.c_str(), "%d:%d:%d:%d:%d:%d", &d.f0, &d.f1, &d.x0, &d.y0, &d.x1, &d.y1) == 6)
            out.push_back(d);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return out;
}

std::optional<BuryRequest> bury_of(const std::optional<std::string>& text) {
    char name[64] = {};
    BuryRequest b;
    // The radius is optional: a name alone is one match and keeps the default radius. The name
    // stops at the colon or after 63 characters, which leaves room for the terminator.
    if (!text || std::sscanf(text->c_str(), "%63[^:]:%f", name, &b.radius) < 1) return std::nullopt;
    b.material = name;
    return b;
}

// The control words are raw 32-bit values, so a float is stored as its bits and must not be
// converted as a number.
float ctrl_float(std::span<const uint32_t, kCtrlWords> ctrl, uint32_t word) { return std::bit_cast<float>(ctrl[word]); }

// The player's record of last frame's read-back, when slot 0 holds a live one.
const EntityState* player_record(const ReadBacks& reads) {
    // The result points into the read-back's own memory and is not a copy.
    if (read_back_slot_freed(reads, 0)) return nullptr;
    return reinterpret_cast<const EntityState*>(reads.entities);
}

// The material of a window cell of last frame's copy; 0 outside it or before the first copy.
uint32_t window_material(const ReadBacks& reads, int x, int y) {
    const uint32_t* cells = reads.cells_if_read();
    const int cx = x - reads.cells_x, cy = y - reads.cells_y;
    // Tested before indexing, because world coordinates near the window's edge can fall outside
    // the copied cells.
    if (!cells || cx < 0 || cx >= kGridW || cy < 0 || cy >= kGridH) return 0;
    return cells[size_t(cy) * kGridW + size_t(cx)] & 0xffffu;
}

// A material beyond the table counts as unflagged, which also covers a table that hasn't been
// filled yet.
bool material_flag(const std::vector<uint8_t>& table, uint32_t material) {
    return material < table.size() && table[material] != 0;
}

void toggles(PlayerControlState& s, const ControlInputs& in, WindowInput& w, ControlEvents& events) {
    const ControlFlags& f = in.flags;
    if (w.help_request) s.help = !s.help;
    if (w.brush_mode_request) s.brush_mode = !s.brush_mode;
    if (w.inventory_request && f.castprobe && f.player_present && !f.free_camera && !f.polymorphed) {
        s.inventory_open = !s.inventory_open;
        events.inventory_toggled = true;
    }
    // Cleared whether or not they were acted on, so an inventory request refused now doesn't open
    // it later.
    w.help_request = w.brush_mode_request = w.inventory_request = false;
    // An unset switch equals no frame. The scripted opening doesn't set the toggled event.
    if (s.switches.inventory_open_at == in.frame) s.inventory_open = true;
}

// Counts a press only on the change from up to down, so calling it on several frames in a row adds
// one press.
void press_left(WindowInput& w) {
    if (w.left_held) return;
    w.left_held = true;
    ++w.left_presses;
}

void release_left(WindowInput& w) {
    if (!w.left_held) return;
    w.left_held = false;
    ++w.left_releases;
}

// A click set for frame 100 holds the button from 100 to 105 and lets go at 106. Drags come after
// the fixed mouse position and so override it while they run.
void scripted_mouse(const ControlSwitches& sw, int frame, WindowInput& w) {
    if (sw.click_at) {
        if (frame >= *sw.click_at && frame <= *sw.click_at + 5) press_left(w);
        if (frame == *sw.click_at + 6) release_left(w);
    }
    if (sw.mouse) {
        w.mouse_x = sw.mouse->x;
        w.mouse_y = sw.mouse->y;
        w.mouse_moved = true;
    }
    for (const ScriptedDrag& d : sw.drags) {
        if (frame >= d.f0 && frame <= d.f1) {
            // A drag from x 0 to 100 over frames 10 to 20 is at 50 on frame 15. One that has no
            // length in time jumps to its end instead of dividing by zero.
            const double t = d.f1 <= d.f0 ? 1.0 : double(frame - d.f0) / double(d.f1 - d.f0);
            w.mouse_x = int(d.x0 + (d.x1 - d.x0) * t);
            w.mouse_y = int(d.y0 + (d.y1 - d.y0) * t);
            // On the last frame no new press is made, but a button already down stays down until
            // the frame after, so the release happens at the end point.
            if (frame < d.f1) press_left(w);
        }
        if (frame == d.f1 + 1) release_left(w);
    }
}

void close_and_sound(PlayerControlState& s, const ControlFlags& f, const ControlTargets& out) {
    if (!f.castprobe || !f.player_present || f.free_camera) s.inventory_open = false;
    // Comparing with the last announced state catches each way of opening or closing, and plays
    // one sound per change.
    if (s.inventory_open == s.inventory_was_open) return;
    s.inventory_was_open = s.inventory_open;
    if (out.sinks.play_sound)
        out.sinks.play_sound(s.inventory_open ? "ui/inventory_open" : "ui/inventory_close",
                             ctrl_float(out.ctrl, kCtrlPlayerX), ctrl_float(out.ctrl, kCtrlPlayerY), 1.0f);
}

struct Movement {
    int move_x = 0;
    bool up = false;
};

Movement movement(const PlayerControlState& s, const ControlInputs& in) {
    const ControlFlags& f = in.flags;
    Movement m;
    if (f.automated || !s.active || f.held) return m;
    // A scripted walk replaces the keys entirely: up stays false, and neither window focus nor
    // text focus is looked at.
    if (s.switches.auto_walk) {
        m.move_x = *s.switches.auto_walk;
        return m;
    }
    if (!in.keys.foreground() || f.text_focus) return m;
    const auto held = [&in](int virtual_key) { return in.keys.key_held(virtual_key); };
    // Left and right held together cancel to 0.
    m.move_x = int(held(vk::Right) || held('D')) - int(held(vk::Left) || held('A'));
    m.up = held(vk::Up) || held('W') || held(vk::Space);
    return m;
}

void bury(const ControlSwitches& sw, const ControlInputs& in, const EntityState* player,
          std::vector<EditRecord>& edits) {
    // Done on frame 30 alone, and skipped if no player record can be read on that frame.
    if (!sw.bury || in.frame != 30 || !player) return;
    const MaterialDef* m = in.materials.find(sw.bury->material);
    if (!m) return;
    edits.push_back({player->a.x, player->a.y - 4, sw.bury->radius, 0, 1, float(m->index), 1, 0});
}

void rebuild_unstick_tables(UnstickState& u, const MaterialTable& materials) {
    // The number of materials is the only sign of change looked at, so the tables are normally
    // built once.
    if (u.blocks_player.size() == materials.size()) return;
    u.blocks_player.assign(materials.size(), 0);
    u.is_static.assign(materials.size(), 0);
    for (size_t i = 0; i < materials.size(); ++i) {
        const MaterialDef& m = materials.materials[i];
        const LiquidGasProps p = read_liquid_gas_props(m);
        u.blocks_player[i] = uint8_t(p.liquid_sand || p.is_static);
        u.is_static[i] = uint8_t(m.prop_int("liquid_static", 0) != 0);
    }
}

// A press is a change of direction, so going straight from right to left counts as a left press.
// This must run on every unstick call, before its early returns, or the next edge would be judged
// against old input.
void note_presses(UnstickState& u, const Movement& m, int frame) {
    if (m.move_x < 0 && u.move_x_before >= 0) u.left_pressed = frame;
    if (m.move_x > 0 && u.move_x_before <= 0) u.right_pressed = frame;
    if (m.up && !u.up_before) u.up_pressed = frame;
    u.move_x_before = m.move_x;
    u.up_before = m.up;
}

// The end columns and rows are left out: bounds 10 and 16 test cells 10 to 15. Air and cells
// outside the window, both 0, don't block.
bool inside_blocking_cell(const UnstickState& u, const ReadBacks& reads, int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t m = window_material(reads, x, y);
            if (m != 0 && material_flag(u.blocks_player, m)) return true;
        }
    return false;
}

// Unlike the blocking test, this one includes the end column and row.
int static_cells(const UnstickState& u, const ReadBacks& reads, int x0, int x1, int y0, int y1) {
    int count = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) count += int(material_flag(u.is_static, window_material(reads, x, y)));
    return count;
}

void unstick(UnstickState& u, const ControlInputs& in, const EntityState& player, const Movement& m, bool log,
             std::vector<EditRecord>& edits) {
    const int frame = in.frame;
    note_presses(u, m, frame);
    const float bx0 = player.a.x + player.box.x, bx1 = player.a.x + player.box.y;
    const float by0 = player.a.y + player.box.z, by1 = player.a.y + player.box.w;
    rebuild_unstick_tables(u, in.materials);
    const bool inside = inside_blocking_cell(u, in.reads, int(std::floor(bx0)), int(std::floor(bx1)),
                                             int(std::floor(by0)), int(std::floor(by1)));
    // A single tick free of blocking cells starts the count again from 0.
    u.stuck_frames = inside ? u.stuck_frames + 1 : 0;
    if (u.stuck_frames < 11) {
        u.static_counter = 0;
        return;
    }
    // The window for the key presses widens with the time stuck: 1 frame at 11 stuck frames, 30
    // frames at 40.
    const int allowed = u.stuck_frames - 10;
    const auto recent = [frame, allowed](int pressed) { return frame - pressed <= allowed; };
    // Digging needs left, right and up each pressed within that window, and a movement key still
    // held now.
    if (!recent(u.left_pressed) || !recent(u.right_pressed) || !recent(u.up_pressed) || (m.move_x == 0 && !m.up))
        return;
    const int oldest = std::min({u.left_pressed, u.right_pressed, u.up_pressed});
    // Digging time runs from the earliest of the three presses. Stuck for 70 frames, the window is
    // 60; if the earliest press was 40 frames ago, dig is 20.
    const int dig = std::clamp(allowed - (frame - oldest), 0, 1024);
    const DigStep step = dig_step(dig);
    const float dx0 = bx0 - step.grow, dx1 = bx1 + step.grow, dy0 = by0 - step.grow, dy1 = by1 + step.grow;
    // Static cells are counted only from dig 6 on, in the box as grown by this step.
    const int count = dig > 5 ? static_cells(u, in.reads, int(std::floor(dx0)), int(std::floor(dx1)),
                                             int(std::floor(dy0)), int(std::floor(dy1)))
                              : 0;
    if (count == 0)
        u.static_counter = 0;
    else
        u.static_counter = u.static_counter < 5 ? u.static_counter + 1 : u.static_counter + count;
    const bool cleared = u.static_counter > 1000;
    // With the list full this tick's edit is dropped, but the counters above have already
    // advanced. The first four values are the corners of the grown box.
    if (edits.size() < size_t(kUnstickEditCap))
        edits.push_back({dx0, dy0, dx1, dy1, cleared ? 14.0f : 13.0f, step.speed, 0, 0});
    if (log)
        std::printf("frame %d: stuck %d frames, dig f %d (box +%.1f, %.0f px/s), static %d%s%c", frame, u.stuck_frames,
                    dig, double(step.grow), double(step.speed), u.static_counter, cleared ? ": the box is cleared" : "",
                    '\n');
}

void spin_items(PlayerControlState& s, ControlTargets& out) {
    for (auto it = s.spinning.begin(); it != s.spinning.end();) {
        const EntityRecord* e = out.world->find_entity(it->first);
        // Both the slot count and the span's size are checked before the record is touched. An
        // item that gets a parent stops spinning.
        const bool spins = e && e->alive && e->gpu_slot >= 0 && uint32_t(e->gpu_slot) < out.entity_slots &&
                           size_t(e->gpu_slot) < out.ents.size() && e->parent == 0;
        if (!spins) {
            it = s.spinning.erase(it);
            continue;
        }
        // The remainder keeps the angle below a full turn, so it doesn't lose precision as it
        // grows.
        it->second = std::fmod(it->second + kSpinStep, kFullTurn);
        EntityState& rec = out.ents[size_t(e->gpu_slot)];
        rec.ex7.x = it->second;
        if (out.upload_ent) out.upload_ent(e->gpu_slot, ent_offset::ex7 + ent_offset::lx, sizeof(float));
        // Set and uploaded only when missing, so a spinning item normally costs one float of
        // upload per tick.
        if ((rec.st.w & ent_flag::not_self_moving) == 0) {
            rec.st.w |= ent_flag::not_self_moving;
            if (out.upload_ent) out.upload_ent(e->gpu_slot, ent_offset::st + ent_offset::lw, sizeof(int32_t));
        }
        ++it;
    }
}

// The left and top edges of a rectangle count as inside, the right and bottom ones don't, so
// adjoining rectangles don't overlap.
bool inside_any(std::span<const UiHitRect> rects, int x, int y) {
    return std::any_of(rects.begin(), rects.end(),
                       [x, y](const UiHitRect& r) { return r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h; });
}

void aim_and_fire(PlayerControlState& s, const ControlInputs& in, const WindowInput& w) {
    const ControlFlags& f = in.flags;
    const double cell_x = window_to_cell(in.view.crop_x, in.view.scale, w.mouse_x);
    const double cell_y = window_to_cell(in.view.crop_y, in.view.scale, w.mouse_y);
    s.aim_x = std::clamp(int(cell_x), 0, kGridW - 1);
    s.aim_y = std::clamp(int(cell_y), 0, kGridH - 1);
    // The press count catches a release and a new press between two ticks, when the button looks
    // held throughout.
    const bool new_click = (w.left_held && !s.left_before) || w.left_presses != s.click_count_before;
    // A click that starts on the interface stays consumed until the button is let go, so dragging
    // off a panel doesn't start firing.
    if (new_click &&
        (s.inventory_open || f.panel_open || f.text_focus || inside_any(in.ui_rects, w.mouse_x, w.mouse_y)))
        s.click_consumed = true;
    if (!w.left_held) s.click_consumed = false;
    s.left_before = w.left_held;
    s.click_count_before = w.left_presses;
    s.fire = w.left_held && !s.brush_mode && !s.inventory_open && !f.text_focus && !s.click_consumed;
    if (!s.switches.click_log || !w.left_held) return;
    char first[64] = "";
    if (!in.ui_rects.empty())
        std::snprintf(first, sizeof first, " first %d,%d %d", in.ui_rects[0].x, in.ui_rects[0].y, in.ui_rects[0].w);
    std::printf("frame %d: lmb at (%d, %d) blocked %d want %d rects %zu%s%c", in.frame, w.mouse_x, w.mouse_y,
                int(s.click_consumed), int(s.fire), in.ui_rects.size(), first, '\n');
}

bool down_held(const PlayerControlState& s, const ControlInputs& in) {
    const ControlFlags& f = in.flags;
    if (!s.active) return false;
    if (!f.automated) {
        if (f.held || !in.keys.foreground()) return false;
        return in.keys.key_held(vk::Down) || in.keys.key_held('S');
    }
    const ControlSwitches& sw = s.switches;
    // Automated runs take the down key from a frame range: from 50 until 60 covers 50 to 59. With
    // no end it stays down, and with no start it is never down.
    return sw.down_from && in.frame >= *sw.down_from && (!sw.down_until || in.frame < *sw.down_until);
}

}  // namespace

ControlSwitches control_switches_from(const BehaviourSwitches& texts) {
    ControlSwitches s;
    s.inventory_open_at = int_of(texts.inventory_open_at);
    s.click_at = int_of(texts.click_at);
    s.mouse = mouse_of(texts.mouse);
    s.drags = drags_of(texts.inventory_drag);
    // Clamped to -1, 0 or 1, the same range the keys give.
    if (const std::optional<int> walk = int_of(texts.auto_walk)) s.auto_walk = std::clamp(*walk, -1, 1);
    s.bury = bury_of(texts.bury);
    s.stuck_log = texts.stuck_log;
    s.click_log = texts.click_log;
    s.down_from = int_of(texts.down_from);
    s.down_until = int_of(texts.down_until);
    return s;
}

DigStep dig_step(int dig) {
    DigStep d;
    if (dig > 50) {
        const float t = float(dig - 50) / 100.0f;
        d.grow = std::min(2.0f * t * t, 2.0f);
    }
    float factor = 1;
    if (dig > 10) {
        const float t = float(dig - 10) / 100.0f;
        factor = std::clamp(19.0f * t * t + 1.0f, 1.0f, 20.0f);
    }
    d.speed = 10.0f * factor;
    return d;
}

ControlEvents run_player_control(PlayerControlState& s, const ControlInputs& in, ControlTargets& out) {
    const ControlFlags& f = in.flags;
    WindowInput& w = out.window;
    ControlEvents events;
    toggles(s, in, w, events);
    scripted_mouse(s.switches, in.frame, w);
    close_and_sound(s, f, out);

    // Set before movement, unsticking, aiming and the down key, which all depend on it.
    s.active = f.castprobe && f.player_present && !f.free_camera;
    s.polymorphed = f.polymorphed;
    // An automated run ignores the real mouse unless a position is scripted.
    const bool mouse_known = (!f.automated || s.switches.mouse) && w.mouse_moved;
    s.mouse_known = mouse_known;
    const Movement m = movement(s, in);
    const EntityState* player = player_record(in.reads);
    bury(s.switches, in, player, out.cell_edits);
    if (!f.held && s.active && player && !f.polymorphed)
        unstick(s.unstick, in, *player, m, s.switches.stuck_log, out.cell_edits);
    if (!f.held && out.world) spin_items(s, out);

    s.kick = !f.held && w.kick_request && !f.polymorphed;
    if (s.kick && out.world && f.player_present && out.sinks.kick_animation) out.sinks.kick_animation();
    // While the player is held the request is kept, so a kick asked for then happens once the hold
    // ends.
    if (!f.held) w.kick_request = false;

    // Without a usable mouse the aim is -1, outside the grid. While held with a known mouse, the
    // last aim and click state are left as they were.
    if (!s.active || !mouse_known) {
        s.fire = false;
        s.aim_x = s.aim_y = -1;
    } else if (!f.held) {
        aim_and_fire(s, in, w);
    }

    // A polymorphed player attacks once per press, on the change from not firing to firing. The
    // fire flag is read here before it is cleared below, which keeps it from counting as ordinary
    // fire.
    const bool polymorph_fire = s.fire && f.polymorphed;
    if (polymorph_fire && !s.polymorph_fire_before && out.sinks.polymorph_attack) out.sinks.polymorph_attack();
    s.polymorph_fire_before = polymorph_fire;
    if (f.polymorphed) s.fire = false;

    s.down = down_held(s, in);

    // Negative values such as a move of -1 or an aim of -1 are stored as their two's complement
    // bits.
    out.ctrl[kCtrlMoveX] = uint32_t(m.move_x);
    out.ctrl[kCtrlUp] = uint32_t(m.up);
    out.ctrl[kCtrlKick] = uint32_t(s.kick);
    out.ctrl[kCtrlTick] = uint32_t(in.frame);
    out.ctrl[kCtrlPlayerPresent] = uint32_t(f.player_present);
    out.ctrl[kCtrlAimX] = uint32_t(s.aim_x);
    out.ctrl[kCtrlAimY] = uint32_t(s.aim_y);
    out.ctrl[kCtrlDown] = uint32_t(s.down);
    events.kick_hit_due = s.kick && f.player_present && s.active;
    return events;
}

}  // namespace kr

// The HUD record of the frame: made fresh, then the switches, the player's
// values from the control block and slot 0's read-back, the money, the
// message lines, the scales, the view and the mouse.
#include <cstring>

#include "behaviours/player_state.h"
#include "bodies/physics_state.h"
#include "core/hud/hud_steps.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/hud_state.h"
#include "core/loop/view_state.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "gpu/ctrl_record.h"
#include "platform/window_input.h"
#include "ui/ui_scale.h"

namespace kr {

void hud_frame_step(HudContext& c) {
    HudFrame& h = c.hud;
    h = HudFrame{};
    c.frame.ui_hits.panels.clear();  // the frame's panels add their clickable rectangles anew
    const FrameState& f = c.frame;
    h.world_mode = true;  // the engine always runs a generated world
    h.show_perf = !h.world_mode;
    h.has_player = c.entities.player_present;
    h.paused = f.clock.pause;
    h.brush_mode = f.control.brush_mode;
    h.show_debug = c.physics.debug_view;
    h.show_help = f.control.help;
    if (c.ctrl) {
        h.hp = c.ctrl[kCtrlPlayerHp];
        h.jetpack = c.ctrl[kCtrlPlayerFlight];
        h.player_x = c.ctrl[kCtrlPlayerX];
        h.player_y = c.ctrl[kCtrlPlayerY];
    }
    if (h.has_player && c.reads.entities && c.reads.entity_slots > 0) {
        EntityState slot0;
        std::memcpy(&slot0, c.reads.entities, sizeof slot0);
        h.max_hp = slot0.aux.x > 0 ? float(slot0.aux.x) / 1000.0f : 4.0f;
        h.air = slot0.ex4.y > 0 ? slot0.ex4.x / slot0.ex4.y : 1.0f;
        h.on_fire = slot0.ex4.w > 0.5f;
    }
    if (c.entities.world) h.money = c.entities.world->player_money();
    for (const ScreenMessage& m : c.frame.screen_messages) h.messages.push_back(m.text);
    h.gui_scale = ui_scale(c.view.out_w);
    h.view_x = c.view.view_x;
    h.view_y = c.view.view_y;
    h.mouse_x = c.input.mouse_moved ? c.input.mouse_x : -1;
    h.mouse_y = c.input.mouse_y;
    h.brush_size = c.input.brush_size;
    h.drag_x = c.input.mouse_x;
    h.drag_y = c.input.mouse_y;
    h.sim_speed = f.clock.speed;
    h.entity_count = int32_t(c.entities.slots);
    h.frame_number = f.clock.tick;
    h.blink_frame = f.clock.tick;
    h.active_slot = c.player.selected_item_slot >= 0 ? c.player.selected_item_slot + 4 : -1;
    h.world_text = c.state.world_text;
    h.brush_names = c.state.brush_names.data();
    h.brush_colours = c.state.brush_colours.data();
}

}  // namespace kr

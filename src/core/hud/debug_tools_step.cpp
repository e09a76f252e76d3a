// The debug tools' two rows of the HUD steps: the tools, the maker and the
// banner, then the spell panel, over the frame's window, player and switches.
#include "behaviours/player_state.h"
#include "core/hud/debug_tools.h"
#include "core/hud/hud_steps.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/hud_state.h"
#include "core/loop/view_state.h"
#include "core/startup/core_switches.h"
#include "entities/entity_runtime.h"
#include "platform/virtual_keys.h"
#include "ui/ui_scale.h"

namespace kr {

namespace {

// New wands and spell cards appear 8 above the player, else in the middle of the view.
DebugToolsFrame debug_tools_frame(HudContext& c) {
    FrameState& frame = c.frame;
    const int32_t s = ui_scale(c.view.out_w);
    EntityRuntime* world = c.entities.world.get();
    const int player = world && c.entities.player_present ? world->player : 0;
    return {frame.clock.tick,
            c.castprobe,
            c.view.out_w,
            c.view.out_h,
            s,
            text_scale(s),
            frame.key_source.key_held && frame.key_source.key_held(vk::Shift),
            core_switches(),
            c.input,
            world,
            c.entities.lua.get(),
            c.player,
            player,
            player ? c.hud.player_x : c.view.view_x + 512.0,
            player ? c.hud.player_y - 8 : c.view.view_y + 288.0,
            &c.state.images};
}

}  // namespace

void debug_tools_step(HudContext& c) {
    DebugToolsFrame f = debug_tools_frame(c);
    run_debug_tools(c.frame.debug_tools, f, c.hud, c.frame.ui_hits.panels);
}

void spell_panel_step(HudContext& c) {
    DebugToolsFrame f = debug_tools_frame(c);
    run_spell_panel(c.frame.debug_tools, f, c.hud);
    c.frame.modal.spell_text_input = c.frame.debug_tools.spells.open;
}

}  // namespace kr

#pragma once
// The frame's HUD work as an ordered table of steps, each in the profiler
// section that times it, run on every rendered frame after the tick's game
// logic. A step is src/core/hud/<step>.cpp with `void <step>_step(HudContext&)`
// and one row of the table.
#include <span>
#include <vector>

#include "capture/frame_profiler.h"
#include "core/hud/hud_context.h"

namespace kr {

using HudStepFn = void (*)(HudContext&);

struct HudStep {
    const char* label;  // the profiler section entered before the step; null: none of its own
    HudStepFn run;
};

std::span<const HudStep> hud_steps();

class HudRunner {
public:
    explicit HudRunner(std::span<const HudStep> steps = hud_steps());
    void run(HudContext& hud, FrameProfiler& profiler);

private:
    std::span<const HudStep> steps_;
    std::vector<ProfiledStage> stages_;
};

// The steps, in table order.
void hud_frame_step(HudContext& hud);         // the HUD record from the switches, player, messages and view
void inventory_screen_step(HudContext& hud);  // the inventory as the last tick laid it out
void sprite_particles_step(HudContext& hud);  // the entities' sprite particles flown, emitted and recorded
void world_texts_step(HudContext& hud);       // debug marks, KR_BOXDUMP, F3 labels, the scripts' GUI items
void text_sprites_step(HudContext& hud);      // the entities' text sprites, shop prices among them
void item_prompt_step(HudContext& hud);       // the pick-up prompt, the nearby item's and the hovered wand's panels
void new_wand_dialog_step(HudContext& hud);   // the NEW WAND dialog and its choice; it holds the tick while up
void debug_tools_step(HudContext& hud);       // debug mode, the test and made wands, the wand maker, the banner
void spell_panel_step(HudContext& hud);       // the debug mode's spell panel and its typed filter
void player_events_step(HudContext& hud);     // frame statistics; the player's deaths, graces, extra lives; countdown
void damage_feedback_step(HudContext& hud);   // dummy readouts, damage numbers, health bars, status icons
void held_items_step(HudContext& hud);        // slot rows, the held wand, the hand lanes, the arm, NPC hands
void player_cape_step(HudContext& hud);       // the player's cape stepped and drawn into the HandPool
void hud_drawing_step(HudContext& hud);       // draw_hud onto the canvas at the swapchain's size
void collider_overlay_step(HudContext& hud);  // with the debug view and the collider overlay: the bodies over the HUD
void overlay_upload_step(HudContext& hud);    // the changed tiles into the staging buffer and the frame's copies

}  // namespace kr

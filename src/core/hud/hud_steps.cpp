/*
 * Holds the HUD steps in the order they run and walks them once per call. The order carries data:
 * the first step resets the HUD record, later ones add to it, and the drawing and upload come
 * last.
 */
#include "core/hud/hud_steps.h"

namespace kr {
namespace {

// Rows without a label stay in the section before them (the tick's last).
constexpr HudStep kHudSteps[] = {
    {nullptr, hud_frame_step},
    {nullptr, inventory_screen_step},
    {nullptr, sprite_particles_step},
    {nullptr, world_texts_step},
    {"text sprites, panels", text_sprites_step},
    {nullptr, item_prompt_step},
    {nullptr, new_wand_dialog_step},
    {nullptr, debug_tools_step},
    {nullptr, spell_panel_step},
    {nullptr, player_events_step},
    {nullptr, damage_feedback_step},
    {nullptr, held_items_step},
    {nullptr, player_cape_step},
    {"HUD drawing", hud_drawing_step},
    {"collider overlay drawing", collider_overlay_step},
    {"HUD overlay upload", overlay_upload_step},
};

}  // namespace

std::span<const HudStep> hud_steps() { return kHudSteps; }

HudRunner::HudRunner(std::span<const HudStep> steps) : steps_(steps) {
    stages_.reserve(steps_.size());
    // Unlabelled steps get an empty stage too, so that stages_ and steps_ share one index; run
    // does not enter those.
    for (const HudStep& s : steps_) stages_.emplace_back(s.label ? s.label : "");
}

void HudRunner::run(HudContext& hud, FrameProfiler& profiler) {
    for (size_t i = 0; i < steps_.size(); ++i) {
        if (steps_[i].label) stages_[i].enter(profiler);
        steps_[i].run(hud);
    }
}

}  // namespace kr

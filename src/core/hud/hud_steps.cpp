#include "core/hud/hud_steps.h"

namespace kr {
namespace {

constexpr HudStep kHudSteps[] = {
    {"text sprites, panels", hud_frame_step},
    {"HUD drawing", hud_drawing_step},
    {"HUD overlay upload", overlay_upload_step},
};

}  // namespace

std::span<const HudStep> hud_steps() { return kHudSteps; }

HudRunner::HudRunner(std::span<const HudStep> steps) : steps_(steps) {
    stages_.reserve(steps_.size());
    for (const HudStep& s : steps_) stages_.emplace_back(s.label);
}

void HudRunner::run(HudContext& hud, FrameProfiler& profiler) {
    for (size_t i = 0; i < steps_.size(); ++i) {
        stages_[i].enter(profiler);
        steps_[i].run(hud);
    }
}

}  // namespace kr

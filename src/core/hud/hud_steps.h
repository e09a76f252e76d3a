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
    const char* label;  // the profiler section entered before the step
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
void hud_frame_step(HudContext& hud);       // the HUD record from the switches, player, messages and view
void hud_drawing_step(HudContext& hud);     // draw_hud onto the canvas at the swapchain's size
void overlay_upload_step(HudContext& hud);  // the changed tiles into the staging buffer and the frame's copies

}  // namespace kr

#pragma once
// The frame loop's rigid-body stages: on each tick with the CPU physics, the
// host physics step, the hits of fast bodies on creatures and then the
// contact effects, each inside its profiler section.
#include "capture/frame_profiler.h"

namespace kr {

struct Engine;
struct WindowInput;

struct PhysicsStages {
    ProfiledStage step{"physics step (host)"};
    ProfiledStage hits{"physics hits on creatures"};
    ProfiledStage effects{"contact effects"};
};

void physics_stage(Engine& e, PhysicsStages& stages);

// The physics debug keys of the frame, then its physics dump when F3 + L asked for one or KR_RIGID_DUMP_AT
// names the frame, before the frame's physics step.
void physics_dump_stage(Engine& e, WindowInput& in);

}  // namespace kr

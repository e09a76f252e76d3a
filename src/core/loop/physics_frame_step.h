#pragma once
// The frame loop's rigid-body steps: on each tick with the CPU physics, the
// host physics step and then its contact effects, each inside its profiler
// section.
#include "capture/frame_profiler.h"

namespace kr {

struct Engine;

struct PhysicsStages {
    ProfiledStage step{"physics step (host)"};
    ProfiledStage effects{"contact effects"};
};

void run_physics_frame_step(Engine& e, PhysicsStages& stages);

// The physics dump of the frame when KR_RIGID_DUMP_AT names it, before the frame's physics step.
void run_physics_dump_step(Engine& e);

}  // namespace kr

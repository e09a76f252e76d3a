#pragma once
// The frame's "far blocks" stage, right before the simulation is recorded:
// the far map around the view, the blocks that live projectiles head for,
// and what the recording places, generates and reads back for them.
#include <vector>

#include "core/recording/simulation_recording.h"
#include "world/far_blocks.h"

namespace kr {

struct WorldState;
struct ReadBacks;

// The far part of the recording's inputs after far_blocks_step. The uploads
// point into the world store's chunks, which stay in place until the next
// frame's world-store stage.
void far_recording_inputs(const FarBlocks& far, std::vector<FarCellsUpload>& uploads, SimulationInputs& sim);

// Runs the step around the view, with last frame's projectiles once they were
// read back, and fills sim's far fields.
void run_far_blocks_stage(WorldState& world, int view_x, int view_y, int tick, const ReadBacks& reads,
                          SimulationInputs& sim);

}  // namespace kr

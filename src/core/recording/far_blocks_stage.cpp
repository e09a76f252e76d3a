#include "core/recording/far_blocks_stage.h"

#include "core/loop/world_state.h"
#include "gpu/far_map.h"
#include "gpu/read_backs.h"

namespace kr {

void far_recording_inputs(const FarBlocks& far, std::vector<FarCellsUpload>& uploads, SimulationInputs& sim) {
    uploads.clear();
    for (const FarStoredCells& stored : far.stored)
        uploads.push_back({stored.slot, {reinterpret_cast<const uint8_t*>(stored.cells), kFarBlockBytes}});
    // The map counts once the step has written its origin.
    sim.far_map = far.map != nullptr && far.origin_x != kFarOriginUnset;
    sim.far_jobs = far.jobs;
    sim.far_new_blocks = sim.far_map ? far.map[kFarMapNewCount] : 0;
    sim.far_resident = !far.slot_of_key.empty();
    sim.far_stored = uploads;
    sim.far_readback_slots = far.readback;
}

void run_far_blocks_stage(WorldState& world, int view_x, int view_y, int tick, const ReadBacks& reads,
                          SimulationInputs& sim) {
    // The projectiles' read-back is copied with the cells; before the first
    // one the buffer holds nothing to read.
    far_blocks_step(world.far, world.store, view_x, view_y, tick, reads.projectiles_read(), kProjectileSlots);
    far_recording_inputs(world.far, world.far_uploads, sim);
}

}  // namespace kr

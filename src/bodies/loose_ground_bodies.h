#pragma once
// The loose ground of a tick with its chunks made falling bodies: the changed
// cells go into the cell window and, with their zeroed companion words, to the
// GPU; collapse images are read from the archive once and kept for the run.
#include <random>

#include "behaviours/loose_ground.h"

namespace kr {

class Wak;
struct EntityUploads;
struct GpuSlots;
struct GpuWriteContext;
struct ParticleRequests;
struct PhysicsState;

struct LooseGroundTick {
    const LooseWindow& window;
    GpuWriteContext& upload;  // with its GPU context
    PhysicsState& physics;    // the collapse images; with a body table, the chunks' bodies
    const Wak* wak = nullptr;
    GpuSlots* slots = nullptr;  // null: no chunk bodies
    EntityUploads* entity_uploads = nullptr;
    ParticleRequests* particles = nullptr;  // null: no dust
    std::mt19937* rng = nullptr;
    int frame = 0;
};

// Every LooseGroundComponent's work of the tick (run_loose_ground_entities).
void run_loose_ground_tick(EntityRuntime& world, const ReadBacks& reads, const LooseGroundTick& t);

}  // namespace kr

#pragma once
// The scripts' writes into the world's cells: single cells, debug marks, the
// vertical cut and rain, over the read-back, the GPU window, the world store,
// the cut list and the particle requests.
#include <random>

namespace kr {

class EntityRuntime;
struct GpuContext;
struct FrameState;
struct ViewState;
struct WorldState;
struct MaterialState;
struct MappedBuffers;

struct WorldCellSources {
    FrameState& frame;  // the uploads, the debug marks and the frame number
    const ViewState& view;
    WorldState& world;  // the world store and the cut list
    const MaterialState& materials;
    GpuContext& g;
    const MappedBuffers& mapped;  // the particle requests
    std::mt19937& rng;            // the engine's shared generator
};

// Needs the cell hooks (read-back, cell material) installed first.
void attach_world_cell_hooks(const WorldCellSources& s, EntityRuntime& world);

}  // namespace kr

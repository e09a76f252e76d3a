#pragma once
// Rigid bodies at start-up: the host table over the two mapped rigid buffers,
// the CPU physics system, and the mode of the run. Without GPU rigid bodies
// the physics gets one MaterialPhys per material and the table is attached to
// it; with them the table stays unattached and the kernels move the bodies.
namespace kr {

class MaterialTable;
struct MappedBuffers;
struct PhysicsState;

void start_rigid_bodies(PhysicsState& physics, const MappedBuffers& mapped, const MaterialTable& materials,
                        bool gpu_rigid);

}  // namespace kr

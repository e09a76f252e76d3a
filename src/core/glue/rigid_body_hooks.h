#pragma once
// The bodies of image slots: makeRigid over the engine's GPU slots and body
// table, run for every slot in use at start-up and for every slot a spawn sets
// up from then on.
namespace kr {

class MaterialTable;
struct GpuContext;
struct EntityWorldState;
struct PhysicsState;

void attach_rigid_body_hooks(PhysicsState& physics, EntityWorldState& entities, const MaterialTable& materials,
                             GpuContext& g);

}  // namespace kr

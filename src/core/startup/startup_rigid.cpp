/*
 * Creates the rigid body table and the physics system for the run, linking the two only when the
 * CPU moves the bodies.
 */
#include "core/startup/startup_rigid.h"

#include "bodies/physics_state.h"
#include "core/startup/material_phys_table.h"
#include "gpu/gpu_buffers.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"

namespace kr {

void start_rigid_bodies(PhysicsState& physics, const MappedBuffers& mapped, const MaterialTable& materials,
                        bool gpu_rigid) {
    physics.table = std::make_unique<RigidBodyTable>();
    physics.table->bind(mapped.rigidHostPtr, mapped.rigidShapesPtr);
    physics.system = std::make_unique<phys::PhysSystem>();
    physics.gpu_rigid = gpu_rigid;
    if (gpu_rigid) return;
    physics.system->set_materials(material_phys_table(materials));
    // The table gets a plain pointer while PhysicsState owns the system, so replacing the system
    // later means setting this again.
    physics.table->phys = physics.system.get();
}

}  // namespace kr

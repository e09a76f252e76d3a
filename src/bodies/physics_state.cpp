/*
 * Defines the special members where RigidBodyTable and PhysSystem are complete types: the header
 * only declares them, and unique_ptr needs the full type to delete its object.
 */
#include "bodies/physics_state.h"

#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"

namespace kr {

PhysicsState::PhysicsState() = default;
PhysicsState::PhysicsState(PhysicsState&&) noexcept = default;
PhysicsState& PhysicsState::operator=(PhysicsState&&) noexcept = default;
PhysicsState::~PhysicsState() = default;

}  // namespace kr

namespace kr {

void PhysicsState::forget_body(int body) {
    pixel_removals.forget(body);
    body_tables.forget(body);
}

}  // namespace kr

#pragma once
// Island solvers: the discrete step of one island and the time-of-impact
// sub-step around two colliding bodies.
#include <cstdint>
#include <span>

#include "physics/cpu/listeners.h"
#include "physics/cpu/world_records.h"

namespace kerva::cpu {

class WorldToi;

void integrate_velocity(SolverBody& body, const BodyForces& forces, double h);
void integrate_position(BodyKinematics& row, double h);

bool solve_discrete_island(WorldToi& world, const ToiIsland& island, std::span<const BodyForces> forces,
                           std::uint8_t warm_starting, double step_ratio, std::uint8_t block_solving,
                           const ContactListeners& listeners, std::uint8_t synchronize);

WorldToiHooks contact_world_hooks(bool block_solving, const ContactListeners& listeners);
void solve_contact_toi_island(WorldToi& world, const ToiIsland& island, bool block_solving,
                              const ContactListeners& listeners);

}  // namespace kerva::cpu

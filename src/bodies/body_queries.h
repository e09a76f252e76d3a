#pragma once
// Queries over the bodies of entities: the mass a script's force divides by,
// the bodies whose position lies in a rectangle, and the velocity change a
// push gives every body of an entity.
#include <cstdint>
#include <vector>

#include "lua/entity_world.h"

namespace kr {

class RigidBodyTable;
struct RigidBodyRecord;

// The mass of a body of `solid_pixels` pixels: max(0.01, max(1, pixels) x (its density, 1 when not positive) x 0.01).
double body_mass_of(const RigidBodyRecord& r, int solid_pixels);

// The live bodies whose slot has an entity and whose position lies in [x0, x1] x [y0, y1], in record order,
// with their velocities per second.
std::vector<IEntityWorld::BodyInfo> bodies_in_rect(const RigidBodyTable& table, const std::vector<int>& slot_entities,
                                                   const std::vector<int>& body_solid_pixels, uint32_t slot_count,
                                                   double x0, double y0, double x1, double y1);

// Every live body owned by `slot` wakes and gains (fx, fy) / mass x 10 / 3600 of velocity per frame.
void push_entity_bodies(RigidBodyTable& table, const std::vector<int>& body_solid_pixels, int slot, double fx,
                        double fy);

}  // namespace kr

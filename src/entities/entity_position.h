#pragma once
// Where an entity is for the frame logic: its GPU record's position once the
// entity has a slot in the last entity read-back, else its runtime transform.
#include "gpu/read_backs.h"

namespace kr {

class EntityRuntime;

struct WorldPoint {
    double x = 0, y = 0;
};

// (0, 0) for an entity that does not exist.
WorldPoint entity_world_position(EntityRuntime& world, const ReadBacks& reads, int entity);

}  // namespace kr

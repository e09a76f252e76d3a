#pragma once
// The teleporter whose hitbox holds a point, and where it sends what enters it.
namespace kr {

class EntityRuntime;

// True when a teleporter other than the player's own has a hitbox holding
// (x, y), bounds included: its target and, when asked, its entity.
bool teleporter_at(EntityRuntime& world, double x, double y, double& target_x, double& target_y,
                   int* teleporter = nullptr);

}  // namespace kr

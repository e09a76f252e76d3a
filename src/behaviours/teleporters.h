#pragma once
// The teleporter whose hitbox holds a point, where it sends what enters it,
// and the tick's portal step for the player.
#include <functional>

namespace kr {

class EntityRuntime;

// True when a teleporter other than the player's own has a hitbox holding
// (x, y), bounds included: its target and, when asked, its entity.
bool teleporter_at(EntityRuntime& world, double x, double y, double& target_x, double& target_y,
                   int* teleporter = nullptr);

// The tick's portals: the cooldown drops by one while above 0; at 0 a teleporter holding the point 4 cells above
// the player at (x, y) sends the player to its target through `teleport` (which restarts the cooldown), and the
// teleporter's entity gets "portal_teleport_used" with the player, the player's place and the target.
void run_portals(EntityRuntime& world, int& cooldown, double x, double y,
                 const std::function<void(double x, double y)>& teleport);

}  // namespace kr

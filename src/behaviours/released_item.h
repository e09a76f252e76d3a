#pragma once
// An item put back into the world when it leaves an inventory: thrown or
// dropped by the player, let go by an NPC, or thrown out by a script's drop.
#include <functional>
#include <map>
#include <vector>

namespace kr {

class EntityRuntime;
struct GpuSlots;
struct PlayerState;

// The engine's release routine, held as one function object: (item, x, y, vx, vy).
using ReleaseItem = std::function<void(int item, double x, double y, double vx, double vy)>;

struct ReleaseTargets {
    EntityRuntime& world;
    GpuSlots* slots;     // the host copy and its uploads; null: the entity world's side only
    PlayerState& player;  // its inventory gives the item up; nothing happens without one
    std::vector<int>& logged_items;  // the items logged under KR_INVLOG
    std::map<int, float>& spinning;  // released item -> spin angle, turned by the player control
};

// Out of the inventory, at (x, y) without a parent, pickable again 30 frames
// later, physics on, a GPU slot when it had none; its record moves there with
// the velocity and hovering cleared; it spins unless its item says not to or
// its slot carries a rigid body.
void release_item_to_world(const ReleaseTargets& t, int item, double x, double y, double vx, double vy);

}  // namespace kr

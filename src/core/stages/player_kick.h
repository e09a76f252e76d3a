#pragma once
// The landing of the player's kick, kKickHitDelay ticks after the F key: a
// push of the rigid bodies in front of the feet, knockback, a little damage
// and the "kick" event for the hittable and kickable entities in the kick
// box, and the dropped item of each NPC the kick reaches.
#include <functional>

#include "behaviours/npc_held_items.h"

namespace kr {

class EntityRuntime;
class RigidBodyTable;
class SpriteHotspots;
struct GpuSlots;

// The kick box's half width; its half height is the kick radius.
inline constexpr double kKickHalfWidth = 4.5;

struct KickTargets {
    EntityRuntime& world;
    GpuSlots* slots;           // the host records; null: every entity is a point at its transform
    RigidBodyTable* bodies;    // null: no bodies to push
    SpriteHotspots* hotspots;  // null: the kick point is the player's feet
    NpcHeldItems& npc_items;
    // The NPC lets go of its item at the point. Empty: NPCs keep their items.
    std::function<void(int npc, float x, float y)> drop_held_item = {};
};

// Where the mouse points, in world cells, when it counts as known.
struct KickAim {
    bool mouse_known = false;
    double x = 0, y = 0;
};

// Lands the kick when `tick` is the pending `kick_frame`, which goes back to -1; a kick without a player
// entity is lost.
void land_player_kick(int& kick_frame, int tick, const KickAim& aim, KickTargets& t, bool log);

}  // namespace kr

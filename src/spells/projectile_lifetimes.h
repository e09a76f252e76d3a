#pragma once
// Script-side projectiles (entities with a ProjectileComponent that no GPU
// projectile mirrors) end with their lifetime: those asked to explode go off
// where they are, and all are marked for the tick's deferred kills.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace kr {

class EntityRuntime;
struct EntityState;
struct TwinList;

struct ProjectileLifetimeWorld {
    EntityRuntime& world;
    TwinList& twins;
    std::span<const EntityState> ents;  // host records of the GPU slots in use
    // An explosion made of the given config_explosion fields (prefix dropped) at (x, y), owned by the shooter.
    // Empty: nothing explodes.
    std::function<void(const std::map<std::string, std::string>& fields, double x, double y, int shooter)> explode = {};
    std::vector<int>& deferred_kills;
    bool log = false;  // KR_SCRIPTLOG
};

// Every projectile entity at or past its lifetime (frame number - birth frame >= lifetime > 0) that has no live
// twin, and no GPU slot or a body slot after the player's.
void expire_projectiles(const ProjectileLifetimeWorld& w);

}  // namespace kr

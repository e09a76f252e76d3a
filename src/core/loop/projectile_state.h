#pragma once
// The GPU projectiles' host side: the sprite cache the kinds draw from, the
// projectile system over the mapped type table, word pool and spawn buffer,
// the explosion kinds of exploding materials, and the kinds compiled from the
// entity files. Kinds are never freed: the type packing keys on their address.
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "spells/projectile_kind.h"

namespace kr {

class SpriteCache;
class ProjectileSystem;
class ProjectileKinds;

struct ProjectileState {
    std::unique_ptr<ProjectileSystem> system;        // bound over the mapped buffers once they exist
    std::unique_ptr<SpriteCache> sprites;            // with the entity world
    std::deque<ProjectileKind> material_explosions;  // one per exploding material, for the run
    std::unique_ptr<ProjectileKinds> kinds;          // with the entity world's definitions
    std::map<std::string, int> single_shot_rows;     // single-projectile row per entity file, -1 when none was left

    ProjectileState();
    ProjectileState(const ProjectileState&) = delete;
    ProjectileState& operator=(const ProjectileState&) = delete;
    ~ProjectileState();
};

}  // namespace kr

#pragma once
// The GPU projectiles' host side: the sprite cache the kinds draw from, the
// projectile system over the mapped type table, word pool and spawn buffer,
// the explosion kinds of exploding materials, and the kinds compiled from the
// entity files. Kinds are never freed: the type packing keys on their address.
// Beside them the CPU twins of GPU projectiles with what their operations reach.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "spells/component_projectiles.h"
#include "spells/frame/explosion_flares.h"
#include "spells/fx_host_state.h"
#include "spells/lazy_twins.h"
#include "spells/projectile_kind.h"
#include "spells/projectile_twin.h"
#include "spells/twin_mirror.h"

namespace kr {

class SpriteCache;
class ProjectileSystem;
class ProjectileKinds;
struct EntityRecord;

// What other subsystems do for a twin. Empty: nothing runs.
struct TwinEffectHooks {
    std::function<void(ProjectileTwin& twin, const EntityRecord& entity)> update_effect_components = {};
    std::function<void(const ProjectileTwin& twin, double x, double y)> twin_death = {};  // at the entity's last place
};

struct ProjectileState {
    std::unique_ptr<ProjectileSystem> system;        // bound over the mapped buffers once they exist
    std::unique_ptr<SpriteCache> sprites;            // with the entity world
    std::deque<ProjectileKind> material_explosions;  // one per exploding material, for the run
    std::unique_ptr<ProjectileKinds> kinds;          // with the entity world's definitions
    std::map<std::string, int> single_shot_rows;     // single-projectile row per entity file, -1 when none was left
    TwinList twins;                                  // the CPU twins of GPU projectiles
    TwinServices twin_services;                      // filled with the host callbacks
    TwinEffectHooks twin_effects;
    ComponentProjectileQueues queues;  // death explosions and the shots creatures and scripts asked for
    FxHostState fx;                    // fx event counter, effect integer generator, emitter images
    LazyTwinState lazy;                // twins made for the scripts' queries
    std::set<int> sprite_respawns;     // entities whose GPU record is made again for a sprite added at run time
    ExplosionFlareState flares;        // the flare ring's counter and the flare sprites' colours

    ProjectileState();
    ProjectileState(const ProjectileState&) = delete;
    ProjectileState& operator=(const ProjectileState&) = delete;
    ~ProjectileState();
};

}  // namespace kr

#pragma once
// What the projectile effects of the spells reach in the engine: the effect
// pass and the death effects of projectile twins, the shoot hook that queues
// script-shot projectile entities, the cast's script pass and the kill-chain
// link that queues death explosions.
#include <functional>

#include "core/glue/window_view.h"

namespace kr {

class EntityRuntime;
class MaterialTable;
struct ProjectileState;
struct EntityWorldState;
struct PlayerState;
struct FrameState;
struct GpuEventState;
struct PhysicsState;
struct GpuContext;
struct EntitySoundContext;

struct ProjectileEffectTargets {
    ProjectileState& projectiles;
    EntityWorldState& entities;
    PlayerState& player;  // its cast's script pass
    FrameState& frame;
    GpuEventState& gpu_events;  // its host queue takes the extra hits
    PhysicsState& physics;      // rigid bodies of a shot entity's slot
    const MaterialTable* materials;
    GpuContext& g;
    WindowView window;
    const EntitySoundContext* sounds = nullptr;  // the area damage's curse loops; null: silent
};

void attach_projectile_effect_hooks(const ProjectileEffectTargets& t);

// The kill chain's death-explosion link: queues the dying entity's ON_DEATH explosions.
std::function<void(int entity)> death_explosion_link(ProjectileState& p, EntityRuntime& world);

}  // namespace kr

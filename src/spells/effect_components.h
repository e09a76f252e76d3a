#pragma once
// The per-tick pass that gives the effect components of a projectile twin's
// entity their behaviour: a gate on the entity's component stamp, the
// ExplosionComponent timers, then the other effect steps in a fixed order.
#include <string_view>

#include "spells/effect_context.h"

namespace kr {

// Whether a component type is one of the eleven the pass acts on.
bool is_effect_component_type(std::string_view type);

// The pass for one twin whose entity record the engine core has just moved to its projectile.
void update_effect_components(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity);

// Arms and fires the entity's ON_TIMER ExplosionComponents; false when the entity did not survive a firing.
bool run_explosion_timers(EffectContext& ctx, const EntityRecord& entity);

// The explosion hook's body: the component's config_explosion fields explode at the entity, which is
// killed unless kill_entity is "0"; the component is removed. (spawn: spawn_component_projectile.)
void fire_explosion_component(EffectContext& ctx, int entity, int component);

// Frees the twin's GPU slot (d.w := 0) while the read-back still shows the twin's serial there.
void end_twin_gpu_projectile(const EffectContext& ctx, const ProjectileTwin& twin);

}  // namespace kr

#include "spells/frame/projectile_state.h"

#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"
#include "spells/sprite_cache.h"

namespace kr {

// Defined here, where the system, the sprite cache and the kinds are complete types.
ProjectileState::ProjectileState() = default;
ProjectileState::~ProjectileState() = default;

}  // namespace kr

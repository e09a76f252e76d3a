#pragma once
// Readers that fill parts of a projectile kind from an entity template: homing,
// lights with emitters and the explosion visual, and the muzzle-flash
// animation. Each adds to a kind rather than rebuilding it, so a kind's extra
// entities can be read into it after its own template.
#include "entities/entity_def.h"
#include "spells/projectile_kind.h"

namespace kr {

class SpriteCache;

// The first enabled HomingComponent sets the homing fields, unless the kind already homes.
void read_homing(const EntityDef& def, ProjectileKind& kind);
// Sets light, shoot_flash, explosion_anim and additive; appends the particle emitters.
void read_lights_and_emitters(SpriteCache& sprites, const EntityDef& def, ProjectileKind& kind);
// Fills the animation from the first enabled SpriteComponent whose sprite exists.
void read_sprite_anim(SpriteCache& sprites, const EntityDef& def, EffectAnim& anim);

}  // namespace kr

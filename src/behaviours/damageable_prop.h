#pragma once
// The GPU entity record of a damageable prop: an entity that gained a
// DamageModelComponent after it was spawned and has to become hittable.
#include "entities/entity_state.h"
#include "entities/field_readers.h"

namespace kr {

// A body record at (x, y) with the damage model's hit points and multipliers;
// link marks the script-side entity it belongs to (ex19.w = -(link + 1)).
EntityState make_damageable_ent(const FieldMap& damage_model, double x, double y, int link);

}  // namespace kr

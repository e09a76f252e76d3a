#pragma once
// The GPU entity record of a damageable prop: an entity that gained a
// DamageModelComponent after it was spawned and has to become hittable; and
// the random creature a polymorph turns an entity into.
#include <random>
#include <string>

#include "entities/entity_state.h"
#include "entities/field_readers.h"

namespace kr {

// A body record at (x, y) with the damage model's hit points and multipliers;
// link marks the script-side entity it belongs to (ex19.w = -(link + 1)).
EntityState make_damageable_ent(const FieldMap& damage_model, double x, double y, int link);

class Wak;

// An entry of the polymorph lists (built first): the rare list on a draw of 95 in 0..20000, else the common
// list, drawn again up to 64 times while it gives the current file and has another; empty for an empty list.
// rng: the engine's shared generator.
std::string pick_random_polymorph_target(const Wak& archive, std::mt19937& rng, const std::string& current_file);

}  // namespace kr

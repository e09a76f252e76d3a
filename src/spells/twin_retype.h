#pragma once
// Twins whose scripts changed what their GPU type holds get a new type: a kind
// compiled from the twin's live state, bound to its homing target.
#include <string>

#include "entities/entity_def.h"

namespace kr {

class EntityRuntime;
class ProjectileKinds;
class ProjectileSystem;
struct TwinServices;

// An entity template of a live entity: the file as its key, its tags joined by ",", a copy of each
// enabled component in component order.
EntityDef live_entity_template(EntityRuntime& world, int entity, const std::string& file);

// The GPU target code of a homing target entity: the bitwise NOT of the slot of a twin whose entity it
// is, else 1 for the player, else k + 1 for the GPU entity slot k that holds it, else 0.
int homing_target_code(const TwinServices& s, int target);

// Every twin with a pending retype whose signature changed gets the type of the kind of its live state.
void retype_projectile_twins(const TwinServices& s, ProjectileKinds& kinds, ProjectileSystem& system, bool log);

}  // namespace kr

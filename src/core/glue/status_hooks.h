#pragma once
// The status hooks of the entity world: ingestion, removed statuses with their
// stain cooldown, and random stains, all into the one status table.
#include <random>

namespace kr {

class StatusEffects;
struct EntityHostHooks;

// rng: the engine's shared generator, for the stained pixels.
void attach_status_hooks(StatusEffects& statuses, std::mt19937& rng, EntityHostHooks& hooks);

}  // namespace kr

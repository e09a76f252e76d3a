#pragma once
// The entity sounds in the engine: their context over the engine's client, the
// entity world, last frame's read-backs, the view and the unload flag of the
// deferred spawns, and the entity world's sound callbacks and spawn hook.
#include "audio/sounds/impact_sounds.h"

namespace kr {

class MaterialTable;
struct AudioState;
struct EntityWorldState;
struct MappedBuffers;
struct ProjectileState;
struct SimulationFrame;
struct ViewState;
struct WorldState;

// Sets AudioState::entity_sounds, then the callbacks over it; nothing without an entity world.
void attach_audio_hooks(AudioState& audio, EntityWorldState& entities, const WorldState& world, const ViewState& view,
                        const MappedBuffers& mapped, const SimulationFrame& sim);

// The tick's entity-audio pass over the entity sounds, last frame's read-backs, the
// materials and the relations table, with the launch sounds of the projectile
// types; seeds the animation events' generator. Nothing without entity sounds.
void attach_entity_audio_pass(AudioState& audio, EntityWorldState& entities, const MappedBuffers& mapped,
                              const SimulationFrame& sim, const MaterialTable* materials,
                              const AudioMaterialRelations& relations, const ProjectileState& projectiles);

}  // namespace kr

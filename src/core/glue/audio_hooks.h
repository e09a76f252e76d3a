#pragma once
// The entity sounds in the engine: their context over the engine's client, the
// entity world, last frame's read-backs, the view and the unload flag of the
// deferred spawns, and the entity world's sound callbacks and spawn hook.
namespace kr {

struct AudioState;
struct EntityWorldState;
struct MappedBuffers;
struct SimulationFrame;
struct ViewState;
struct WorldState;

// Sets AudioState::entity_sounds, then the callbacks over it; nothing without an entity world.
void attach_audio_hooks(AudioState& audio, EntityWorldState& entities, const WorldState& world, const ViewState& view,
                        const MappedBuffers& mapped, const SimulationFrame& sim);

}  // namespace kr

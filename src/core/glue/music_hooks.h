#pragma once
// The music in the engine: the tick's music update over the engine's client,
// the entity world, last frame's read-backs, the biome map and the control
// block, and the scripts' music hooks over the music state.
#include "spells/frame/gpu_events.h"

namespace kr {

class MaterialTable;
struct MusicState;
struct AudioState;
struct EntityWorldState;
struct MappedBuffers;
struct SimulationFrame;
struct WorldState;

// Sets AudioState::music_context and the music update of the entity host passes, then the hooks; nothing without an
// entity world.
void attach_music_hooks(AudioState& audio, EntityWorldState& entities, const WorldState& world,
                        const MappedBuffers& mapped, const SimulationFrame& sim, const MaterialTable* materials);

// The walk of the GPU events' large blasts near the player into the music state: its explosion strength and
// explosion frame.
EventMusicServices event_music_services(MusicState& music);

}  // namespace kr

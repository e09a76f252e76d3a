#pragma once
// The sprite animations and hotspots of the entities in the engine: made over
// the archive with the GPU slots and the frame's uploads, filling the entity
// world's animation slot, playing frame-0 events through the animation sounds
// and handing the queue of later ones to the entity-audio pass.
namespace kr {

class Wak;
struct AudioState;
struct EntityWorldState;

// Nothing without the GPU slots.
void attach_sprite_animation_hooks(EntityWorldState& entities, AudioState& audio, const Wak& wak);

}  // namespace kr

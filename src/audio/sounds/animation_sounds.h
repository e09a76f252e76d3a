#pragma once
// The sounds of sprite-animation events (footsteps, jumps, landings, attacks)
// and the audio material under an entity's feet, which footstep events may
// name. Last frame's read-back gives the entity records and the cells.
#include <functional>
#include <random>
#include <string>

#include "audio/sounds/entity_sounds.h"
#include "audio/sounds/impact_sounds.h"
#include "gpu/read_backs.h"
#include "entities/sprite_animation.h"

namespace kr {

class MaterialTable;

struct AnimationSoundContext {
    const EntitySoundContext& sounds;
    std::function<ReadBacks()> reads;  // last frame's read-backs
    const float* ctrl = nullptr;       // the mapped control block: the player's position
    const MaterialTable* materials = nullptr;
    const AudioMaterialRelations& relations;
    std::mt19937& rng;  // the animation events' own generator, drawn only for chances below 1
};

// Plays one animation event of the entity on the slot: its chance, its distance
// from the player, then the entity's AudioComponents, with the ground's
// relation to each component's audio_physics_material for events that check it.
void play_animation_event_sound(const AnimationSoundContext& c, int entity, int slot, const SpriteAnimEvent& event);

// The audio material of the first ground cell within 8 cells from just above
// the feet: "liquid" when liquid lies over it or no ground is found under
// liquid, else the material's audio_physics_material_event or _solid; empty
// without a cell read-back, a record or any of these.
std::string ground_audio_material(const AnimationSoundContext& c, int entity, int slot);

}  // namespace kr

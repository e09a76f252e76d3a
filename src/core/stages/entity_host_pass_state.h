#pragma once
// What the tick's entity host passes keep across ticks, and the services of
// other subsystems they call; a service not installed yet is empty and its
// step is skipped.
#include <functional>
#include <set>

#include "spells/frame/material_suckers.h"

namespace kr {

struct EntityHostPassState {
    std::set<int> sprite_refresh_queue;  // entities whose GPU entity is set up again in the next host passes
    MaterialSuckerState suckers;
    // The per-tick polymorph game effects. Empty until polymorph exists.
    std::function<void()> update_polymorph_effects = {};
    // The per-tick entity audio, then the music. Empty until the audio client exists.
    std::function<void()> update_entity_audio = {};
    std::function<void()> update_music = {};
};

}  // namespace kr

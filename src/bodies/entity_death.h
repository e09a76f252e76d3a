#pragma once
// The death of a creature slot: its death sound, the item it held let go, its
// death scripts with the killing hit and its attacker, and its remains: a
// circle of converted cells or a corpse of ragdoll parts; then the entity is
// killed.
#include <functional>
#include <string>

#include "bodies/corpse_parts.h"

namespace kr {

struct GoreState;

struct EntityDeathServices {
    // The entity's "death" or "death_alt" event. Empty: silence.
    std::function<void(int entity, const std::string& event)> play_entity_audio_event = {};
    // Whether the entity had a creature AI state, which goes. Empty: no creature has one.
    std::function<bool(int entity)> take_ai_state = {};
    // The creature lets go of its held item at (x, y). Empty: it keeps it.
    std::function<void(int entity, float x, float y)> drop_held_item = {};
};

struct EntityDeath {
    CorpseMaker corpses;
    GoreState& gore;
    bool blood_log = false;  // KR_BLOODDBG
    EntityDeathServices services;
};

// The death word's sound: "death_alt" for a death by none of the bits 0xb and one of 0x24, else "death".
const char* death_sound_event(int death_word);

void handle_entity_death(EntityDeath& d, int slot);

}  // namespace kr

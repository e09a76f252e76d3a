#pragma once
// The game effects with a behaviour of their own over time, one tick of each
// active GameEffectComponent in the world's order, driven by the component's
// own fields: invisibility that breaks while its wearer attacks or is hurt,
// mana regeneration on the wand in the player's hand, farts, food poisoning
// with vomiting, internal fire that smokes and burns, and the player's
// blindness, which ends in the control block for the render to darken the
// world by. Every other effect is left to the game effects of the records.
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>

#include "entities/gpu_slots.h"

namespace kr {

class StatusEffects;

struct EffectsOverTimeContext {
    GpuSlots& slots;  // the records, their uploads, the tick number, the control block and the world
    std::map<int, float>& invisibility_hp;  // INVISIBILITY component -> its wearer's hp at its last tick
    std::mt19937& rng;                      // the engine's shared generator, drawn in row order
    StatusEffects* statuses = nullptr;      // null: no stain cancels invisibility, no status is vomited out
    int player_cast_count = 0;              // ticks in which the player's wand fired, so far
    int held_wand = 0;                      // the wand the gun runtime holds, 0 none: no mana regeneration
    // Plays an audio event at a world point. Empty: silent.
    std::function<void(std::string_view event, float x, float y, float volume)> play_event = {};
    // The world position of the entity's hotspot with the tag; false when it has none. Empty: none has one.
    std::function<bool(int entity, const std::string& tag, double& x, double& y)> hotspot_position = {};
    bool script_log = false;  // KR_SCRIPTLOG: a line when an invisibility turns on or off
};

// One tick of every row of collect_game_effects whose component still exists, then the blindness word.
void run_effects_over_time(EffectsOverTimeContext& c);

// The control block's blindness (word 35) for the player's strongest blindness at the tick: it lifts
// briefly about every 4.2 seconds.
float blindness_word(float blind, int tick);

}  // namespace kr

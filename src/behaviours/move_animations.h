#pragma once
// The movement animation of every walker and flyer, chosen each tick from its
// GPU state: swimming, burning, flying, jumping up, falling, or the idle
// animation the creature AI left for it, else the sprite's default.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "behaviours/creature_state.h"
#include "entities/gpu_slots.h"

namespace kr {

// (entity, slot, animation name, tick, looping) -> whether it plays; an empty name asks for the default.
using PlayEntityAnimation = std::function<bool(int entity, int slot, const std::string& name, int tick, bool looping)>;

// Per slot for the run, never reset when a slot is reused.
struct MoveAnimationState {
    std::vector<int> air_frames = std::vector<int>(kEntitySlots, 0);
    std::vector<int> last_rising_frame = std::vector<int>(kEntitySlots, -1000);
    // What this step last had the slot play, and for which entity; the default asked for keeps no name.
    std::vector<std::string> played = std::vector<std::string>(kEntitySlots);
    std::vector<int> played_entity = std::vector<int>(kEntitySlots, 0);
};

struct MoveAnimationsContext {
    GpuSlots& slots;
    MoveAnimationState& state;
    const CreatureState& creatures;
    const PlayEntityAnimation& play;  // empty: no animation changes
    int view_x = 0, view_y = 0;
    const std::optional<std::string>& track;  // KR_ENTTRACK: "x,y,r" or an entity id
};

// The name of the slot's movement this tick (empty: none), with its air frames and last rising frame kept.
std::string move_animation_name(MoveAnimationsContext& c, int slot);

void run_move_animations(MoveAnimationsContext& c);

}  // namespace kr

#pragma once
// What the fish step's parts share: the tick's fish and possible predators,
// collected once, and one fish's turn.
#include <vector>

#include "behaviours/fish_step.h"
#include "entities/entity_state.h"
#include "entities/field_readers.h"

namespace kr {

inline constexpr int kFishFrightTicks = 15;  // ticks of fright after the last predator seen

// A fish of the tick, as its record stood when the step began.
struct FishMate {
    int slot = 0;
    float x = 0, y = 0;    // position
    float vx = 0, vy = 0;  // velocity per tick
};

// A slot that scares a fish of another herd: the player while it exists, and the walkers and flyers.
struct FishThreat {
    int slot = 0;
    int herd = 0;  // ex8.y
    float x = 0, y = 0;
};

struct FishTick {
    std::vector<FishMate> fish;
    std::vector<FishThreat> threats;  // in slot order
};

struct FishTurn {
    int slot = 0;
    EntityState& e;
    FieldMap& f;
    float x = 0, y = 0;    // position
    float tx = 0, ty = 0;  // swim target
    bool has_dir = false;
    int scared = 0;  // ticks of fright left
    bool threatened = false;  // a predator was seen this tick
    float px = 0, py = 0;     // its position, (0, 0) without one
    bool in_liquid = false;
    float dir_x = 0, dir_y = 0;
};

// Predators, fright and the stuck test (steps 2 to 4).
void watch_for_danger(FishContext& c, const FishTick& tick, FishTurn& t);
// A new reachable swim target in the liquid, or the old one kept (step 6).
void search_swim_target(FishContext& c, const FishTick& tick, FishTurn& t);
// The flock wish and the schooling direction (steps 9 and 10).
void school(FishContext& c, const FishTick& tick, FishTurn& t);

}  // namespace kr

#pragma once
// Fast rigid bodies hurt the creatures they pass through: each tick the box
// of every creature slot is tested against the pixels of every fast body, the
// strongest hit a slot takes is kept, and at most once in 20 frames (sooner
// when it kills) it becomes damage, bleeding and a knock-back. A creature
// whose damage model does not take physics objects is hurt only by falling
// debris; a body never hurts the slot that owns it.
#include <cstdint>
#include <functional>
#include <vector>

#include "entities/entity_state.h"

namespace kr {

class EntityRuntime;
struct BodyOwners;
struct PhysicsState;

struct PhysicsHit {
    float power = 0;       // hundredths of the damage the hit does
    float vx = 0, vy = 0;  // the body's velocity at the hit, units per second
    int last_frame = -1000;
    int source = 0;  // entity of the body's owner slot
};

// Per GPU slot, for the run; a slot that a different entity takes starts afresh.
struct CreatureHitTables {
    std::vector<PhysicsHit> hits = std::vector<PhysicsHit>(kEntitySlots);
    std::vector<uint8_t> damage_allowed = std::vector<uint8_t>(kEntitySlots, 255);
    std::vector<int> seen = std::vector<int>(kEntitySlots, 0);
};

struct CreatureHitInputs {
    int frame = 0;
    EntityRuntime* world = nullptr;                    // null: nothing is hit
    const std::vector<int>* slot_entities = nullptr;  // entity per slot
    bool debug = false;                               // KR_PHYSHITDBG: every overlapping pixel
    bool log = false;                                 // KR_PHYSHITLOG: every hit applied
    // Blood of a hit: (slot, damage, x, y, dir x, dir y, bleed, count scale, speed scale). Empty: none.
    std::function<void(int, float, float, float, float, float, int, float, float)> bleed_on_damage = {};
};

// The largest power a body of w x h pixels does to the player; 0 for no cap.
float player_hit_cap(int width, int height);

void run_creature_hits(PhysicsState& physics, const CreatureHitInputs& in, const BodyOwners& owners);

}  // namespace kr

#pragma once
// Far entities parked and woken again: a parked entity stays in the entity
// world, no longer alive for the scripts, with its GPU slot released (and,
// with rigid bodies, its bodies and slot number given back); woken, it takes
// its slot up again or is set up on the GPU afresh as after a spawn. Whole
// trees go together: children parked before their parent, woken after it.
// Main thread only.
#include <functional>
#include <map>
#include <vector>

#include "entities/gpu_slots.h"

namespace kr {

class RigidBodyTable;

// 0: no slot of its own to release; 1: the slot freed but kept; 2: bodies and slot released.
struct ParkedEntity {
    int mode = 0;
    std::vector<int> children;  // alive children at parking time, in order
};

struct ParkingState {
    std::map<int, ParkedEntity> parked_entities;
    bool waking_entity_flag = false;  // set while a mode-2 entity is set up again
};

// What parking reaches besides the slots.
struct ParkingWorld {
    GpuSlots& slots;
    RigidBodyTable* bodies = nullptr;  // null: no entity has bodies
    int player = 0;
    bool log = false;  // KR_PARKLOG
    // The park or wake callable the children go through.
    std::function<void(int)> recurse = {};
};

// Nothing for the player, an entity that does not exist or is not alive.
void park_entity(ParkingState& state, const ParkingWorld& world, int entity);
// Nothing for an entity that is not parked or has no entry.
void wake_entity(ParkingState& state, const ParkingWorld& world, int entity);
// The parked entities' ids, in order.
std::vector<int> parked_ids(const ParkingState& state);

}  // namespace kr

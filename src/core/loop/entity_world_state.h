#pragma once
// The script side of the entities: the world seed holder, the entity world's
// Lua host and the entity world itself, the GPU entity slots they mirror, and
// the engine's shared random engine of the per-tick logic.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "lua/seed_state.h"

namespace kr {

class LuaHost;
class EntityRuntime;

struct EntityWorldState {
    SeedState seed;
    std::unique_ptr<LuaHost> lua;
    std::unique_ptr<EntityRuntime> world;
    bool player_present = false;     // slot 0 of the GPU entity table holds the player
    uint32_t slots = 0;              // GPU entity slots in use
    std::vector<int> slot_entities;  // entity id per GPU slot (kEntitySlots), 0 = none
    std::mt19937 rng{99};

    EntityWorldState();
    EntityWorldState(const EntityWorldState&) = delete;
    EntityWorldState& operator=(const EntityWorldState&) = delete;
    ~EntityWorldState();
};

}  // namespace kr

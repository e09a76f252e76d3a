#pragma once
// The emitters of a tick: the emitters of the entities game effects hang on,
// the player's jetpack and fast-movement particles with the player's own
// emitters, and every other emitter entity near the window, each at its
// parent's position when it has a parent; an item's emitters follow the state
// of the item in the player's hand.
#include <functional>
#include <random>
#include <string>

#include "gpu/read_backs.h"

namespace kr {

class EntityRuntime;
class MaterialTable;
class Wak;
struct MovementEmitterState;
struct PlayerState;
struct ProjectileState;

// What the emitters of a tick read of the frame.
struct EmitterTick {
    ReadBacks reads;  // the GPU records of the emitters' entities
    const MaterialTable* materials = nullptr;
    const Wak* wak = nullptr;
    std::mt19937* rng = nullptr;
    bool player_present = false;
    float flight = 0;                   // the control block's flight value now
    double centre_x = 0, centre_y = 0;  // the window centre
    // The world position of the entity's tagged sprite hotspot; empty: emitters keep their entity's position.
    std::function<bool(int entity, const std::string& tag, double& x, double& y)> hotspot_position = {};
};

void run_particle_emitter_tick(EntityRuntime& world, ProjectileState& projectiles, const PlayerState& player,
                               MovementEmitterState& state, const EmitterTick& t);

}  // namespace kr

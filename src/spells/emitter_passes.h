#pragma once
// The tick's particle emitters outside the GPU projectiles: the emitters of
// the entities that game effects hang on (each at its holder's position), the
// player's jetpack and fast-movement particles switched on their edges with
// the player's own emitters, then every other emitter entity near the window.
#include <functional>

namespace kr {

class EntityRuntime;
struct EntityState;
struct TwinList;

// One frame of emission: the emitters of `emitter` at the position of `owner`;
// with `twin`, only the emitters that have an image animation.
using EmitFn = std::function<void(int owner, int emitter, bool twin)>;

// What the player's movement switches keep across ticks.
struct MovementEmitterState {
    float last_flight = -1;  // the control block's flight value of the last tick; negative before the first
    int jetpack_on = -1;     // the jetpack components' switch; -1 before the first tick sets it
    int airborne_ticks = 0;
    double intensity = 0;  // of the fast-movement particles, 0 to 0.666
    int fast_on = -1;      // the fast-movement components' switch; -1 before the first tick sets it
};

struct EmitterPassWorld {
    EntityRuntime& world;
    TwinList& twins;
    const EntityState* player_record = nullptr;  // slot 0 as last read back; null: the fast movement waits
    float flight = 0;                            // the control block's flight value now
    double centre_x = 0, centre_y = 0;           // the window centre
    EmitFn emit = {};
};

// Effect holders' children, the player's movement emitters and the player, then the others within 1024 x 576
// cells of the window centre.
void run_emitter_passes(MovementEmitterState& state, const EmitterPassWorld& w);

}  // namespace kr

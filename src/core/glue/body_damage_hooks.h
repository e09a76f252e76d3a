#pragma once
// Damage to the bodies' pixels: the blast of an explosion into the bodies,
// held by the physics state for every explosion of the engine (the GPU's
// blast events, the cell eaters, the explosions dug without projectiles and
// the test blasts).
#include "core/glue/window_view.h"

namespace kr {

class MaterialTable;
struct EntityWorldState;
struct FrameState;
struct FxHostState;
struct GpuContext;
struct PhysicsState;
struct WorldState;

struct BodyDamageTargets {
    PhysicsState& physics;
    EntityWorldState& entities;
    const MaterialTable& materials;
    FrameState& frame;  // its upload queue
    GpuContext& g;
    FxHostState& fx;  // the frame's particle requests
    WorldState& world;  // the world store and the resident far chunks
    WindowView window;
};

void attach_body_damage_hooks(const BodyDamageTargets& t);

}  // namespace kr

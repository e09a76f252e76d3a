// The tick's loose-ground row: the bodies' loose ground over the cell window.
#include "bodies/loose_ground_bodies.h"
#include "bodies/physics_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"
#include "spells/frame/projectile_state.h"

namespace kr {

// Runs the bodies' loose ground for one tick over a LooseWindow built from the read-back cells and
// the materials. Besides the window it needs the world and an upload context whose g is set, so a
// tick without either leaves the loose ground as it is.
void loose_ground_pass(TickContext& tick) {
    EntityRuntime* world = tick.entities.world.get();
    if (!world || !tick.physics || !tick.window_cells || !tick.reads.cells_read || !tick.materials ||
        !tick.material_records || !tick.frame.uploads.context.g)
        return;
    const LooseWindow window{tick.window_cells, tick.reads.cells_x, tick.reads.cells_y, tick.materials,
                             *tick.material_records, &tick.physics->material_textures};
    // The braces fill the argument by position, so an entry moved here must match the order its
    // type expects.
    run_loose_ground_tick(*world, tick.reads,
                          {window, tick.frame.uploads.context, *tick.physics, tick.wak, tick.entities.gpu_slots.get(),
                           &tick.entities.uploads, tick.projectiles ? tick.projectiles->fx.requests : nullptr,
                           &tick.entities.rng, tick.frame.clock.tick});
}

}  // namespace kr

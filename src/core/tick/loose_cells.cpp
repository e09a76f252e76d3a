// The tick's "loose ground: cut regions" row: loose cells over the read-back window.
#include "bodies/host_physics_switches.h"
#include "bodies/loose_cells.h"
#include "bodies/physics_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/view_state.h"
#include "core/tick/tick_passes.h"
#include "spells/frame/projectile_state.h"

namespace kr {

// Bundles the read-back cell window, the material tables, the physics state and the entity side's
// slots, uploads and random source, and gives them to process_loose_cells. It returns early unless
// physics, the changeable window, a read window and both material tables are there, since the
// bundle dereferences some of them. The world, the GPU slots and the projectile requests may be
// null in the bundle.
void loose_cells_pass(TickContext& tick) {
    if (!tick.physics || !tick.window_cells || !tick.reads.cells_read || !tick.materials || !tick.material_records)
        return;
    LooseCellsTick t{{tick.window_cells, tick.reads.cells_x, tick.reads.cells_y, tick.materials,
                      *tick.material_records, &tick.physics->material_textures},
                     tick.view.view_x,
                     tick.view.view_y,
                     tick.entities.world.get(),
                     *tick.physics,
                     tick.entities.gpu_slots.get(),
                     &tick.entities.uploads,
                     tick.projectiles ? tick.projectiles->fx.requests : nullptr,
                     tick.entities.rng,
                     host_physics_switches().loose_log};
    process_loose_cells(t);
}

}  // namespace kr

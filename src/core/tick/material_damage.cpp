// Game effects, material damage: creatures and props take damage from the
// materials of last frame's cells around them.
#include "behaviours/material_damage.h"

#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_switches.h"
#include "gpu/cell_blocks.h"
#include "gpu/window_cells.h"

namespace kr {

void material_damage_pass(TickContext& tick) {
    EntityWorldState& entities = tick.entities;
    if (!entities.world || !entities.gpu_slots || !tick.materials || !tick.reads.cells_if_read()) return;
    const CellTestView cells = cell_test_view(tick.reads, tick.view.view_x, tick.view.view_y, {});
    const MaterialDamageWorld w{*entities.gpu_slots, *tick.materials,
                                [cells](int x, int y) { return window_material(cells, x, y); }, tick.frame.clock.tick,
                                entity_switches().script_log};
    update_material_damage(entities.game_effects.material_damage, w);
}

}  // namespace kr

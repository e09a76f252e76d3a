// First of row 9: the torches read the cells over their flames and try to
// ignite what they touch.
#include "behaviours/torches.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"

namespace kr {

void torches_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    if (!ent.world || !ent.gpu_slots) return;
    TorchesContext c{.slots = *ent.gpu_slots, .rng = ent.torch_rng, .edits = t.frame.cell_edits};
    c.cells = t.reads.cells_if_read();
    c.cells_x = t.reads.cells_x;
    c.cells_y = t.reads.cells_y;
    if (t.material_records) c.material_records = *t.material_records;
    run_torches(c);
}

}  // namespace kr

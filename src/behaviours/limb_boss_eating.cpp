// A limb boss's CellEaterComponents eat round its body, one eat record each a
// tick while the frame's cell-edit list has room under its cap.
#include "behaviours/limb_boss_parts.h"
#include "data/material_gpu.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "spells/cell_eater.h"

namespace kr {

void eat_limb_boss_cells(LimbBossContext& c, LimbBossTurn& t) {
    if (!c.cell_edits) return;
    EntityRuntime& world = c.slots.world;
    for (const int id : world.get_components(t.entity, "CellEaterComponent", "", false)) {
        const ComponentRecord* r = world.find_component(id);
        if (!r || field_number_or(r->fields, "eat_probability", 100) <= 0) continue;
        if (c.cell_edits->size() >= kLimbEatCap) return;
        c.cell_edits->push_back(cell_eater_record(r->fields, t.pos.x, t.pos.y, c.materials,
                                                  [](const std::string& tag) { return material_tag_bit(tag); }));
    }
}

}  // namespace kr

// A worm eats the cells at its head: one eat record a CellEaterComponent,
// while the frame's cell-edit list has room. A worm's record spares what its
// eater names; a dragon's eats everything in its radius.
#include <string>

#include "behaviours/worm_parts.h"
#include "data/material_gpu.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "spells/cell_eater.h"

namespace kr {

namespace {

constexpr size_t kEatEditCap = 250;  // the worms' share of the cell-edit list

}  // namespace

void eat_at_worm_head(WormContext& c, WormTurn& t, bool dragon) {
    if (!c.cell_edits) return;
    static const std::function<int(const std::string&)> tag_bit = [](const std::string& tag) {
        return material_tag_bit(tag);
    };
    EntityRuntime& world = c.slots.world;
    for (const int id : world.get_components(t.entity, "CellEaterComponent", "", false)) {
        const ComponentRecord* eater = world.find_component(id);
        if (!eater || c.cell_edits->size() >= kEatEditCap) continue;
        if (dragon)
            c.cell_edits->push_back({t.new_x, t.new_y, float(field_number_or(eater->fields, "radius", 10)), 0,
                                     kCellEatMode, -1, 1, 0});
        else
            c.cell_edits->push_back(cell_eater_record(eater->fields, t.new_x, t.new_y, &c.materials, tag_bit));
    }
}

}  // namespace kr

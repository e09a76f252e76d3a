// First of the tick's status work: the stains the cells leave on the creatures
// near the window, and their status game effects kept in step.
#include <algorithm>

#include "behaviours/behaviour_switches.h"
#include "behaviours/entity_stains.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_switches.h"
#include "gpu/window_cells.h"
#include "world/biome_modifiers.h"

namespace kr {

// Prepares the stain step for the creatures: a view of the last cells to read materials from, the
// water stain chance of the biome, the window position and the test switches, all put into one
// StainsContext for run_stains. It needs the world, the GPU slots and the statuses; material
// records may be absent and give an empty span.
void stains_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    if (!ent.world || !ent.gpu_slots || !ent.statuses) return;
    const std::span<const uint32_t> records =
        t.material_records ? std::span<const uint32_t>(*t.material_records) : std::span<const uint32_t>();
    const CellTestView view = cell_test_view(t.reads, t.view.view_x, t.view.view_y, records);
    StainsContext c{.slots = *ent.gpu_slots, .statuses = ent.statuses.get(), .rng = ent.rng};
    // A negative result from window_material becomes material 0, while 7 stays 7, so the stain
    // step never gets a negative index.
    c.material_at = [view](int x, int y) { return std::max(0, window_material(view, x, y)); };
    // Set only when there is an area generator, since the chance is looked up in its biome map.
    if (t.world.area_gen)
        c.water_chance = [map = &t.world.area_gen->biome_map()](double x, double y) {
            return int(biome_values_at(*map, x, y).random_water_stains_chance);
        };
    c.materials = t.materials;
    c.window_x = t.view.view_x;
    c.window_y = t.view.view_y;
    const std::optional<std::string>& stain = behaviour_switches().stain;
    if (stain) c.stain = *stain;
    c.script_log = entity_switches().script_log;
    run_stains(c);
}

}  // namespace kr

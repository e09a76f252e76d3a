/*
 * Answers the scripts' questions about cells and the sky, and queues the fires they light. Each
 * window closure keeps its own copy of the WindowView and asks it for now() at every call, so
 * nothing read from the window is kept between calls. The world and the edit list are captured by
 * reference and must outlive the hooks.
 */
#include "core/glue/cell_hooks.h"

#include "core/loop/material_state.h"
#include "core/loop/world_state.h"
#include "core/recording/simulation_recording.h"
#include "data/material_table.h"
#include "entities/entity_host_hooks.h"
#include "entities/runtime_callbacks.h"
#include "gpu/gpu_buffers.h"
#include "gpu/recording.h"
#include "gpu/window_cells.h"
#include "sky/sky_light.h"

namespace kr {

namespace {

// A burst of fire of material 127 at one cell.
constexpr EditRecord ignition_at(double x, double y) { return {float(x), float(y), 0, 0, 11.0f, 127, 1.0f, 0}; }

static_assert(kReadbackW == kGridW && kReadbackH == kGridH, "the cell read-back is the whole window");

// Last frame's read-back at its own origin; empty before the first.
CellReadback cell_readback_of(const WindowView& window) {
    CellReadback r;
    r.origin_x = window.sim.readback_x;
    r.origin_y = window.sim.readback_y;
    // Without a finished read or a mapping the cells stay empty although the origin is filled, so
    // a caller must test the cells, not the origin.
    if (window.sim.cells_read && window.mapped.cellsReadPtr)
        r.cells = {static_cast<uint32_t*>(window.mapped.cellsReadPtr), size_t(kGridW) * size_t(kGridH)};
    return r;
}

}  // namespace

void attach_cell_hooks(const WindowView& window, const WorldState& world, std::vector<EditRecord>& edits,
                       EntityHostHooks& hooks, RuntimeCallbacks& callbacks) {
    hooks.cell_material_at = [window](int x, int y) { return window_material(window.now(), x, y); };
    hooks.cell_readback = [window] { return cell_readback_of(window); };
    hooks.window_contains = [window](int x0, int y0, int x1, int y1) {
        return window_holds_box(window.now(), x0, y0, x1, y1);
    };
    hooks.materials_in_window = [window] {
        // The table is looked up at each call, and a missing one gives a count of 0.
        const MaterialTable* table = window.materials.table.get();
        return window_materials(window.now(), table ? table->size() : 0);
    };
    hooks.sky_visibility_at = [&world](double x, double y) {
        // The light is scaled by 30, so 0.5 gives 15; without an area generator the answer is 0.
        return world.area_gen ? 30.0 * sky_light_at(world.area_gen->biome_map(), x, y) : 0.0;
    };
    callbacks.count_cells_in_box = [window](int x0, int y0, int x1, int y1) {
        return count_cells_in_box(window.now(), x0, y0, x1, y1);
    };
    callbacks.ignite_at = [&edits](double x, double y) {
        // The size is that of the whole list, so records from other hooks use up the same
        // allowance.
        if (edits.size() < kIgniteEditCap) edits.push_back(ignition_at(x, y));
    };
}

}  // namespace kr

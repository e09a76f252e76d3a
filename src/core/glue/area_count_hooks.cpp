/*
 * Connects the area count callback to the window's cells and the world's chunks, turning material
 * names into indices on each call.
 */
#include "core/glue/area_count_hooks.h"

#include "behaviours/area_count.h"
#include "core/glue/window_view.h"
#include "core/loop/core_callbacks.h"
#include "core/loop/material_state.h"
#include "core/startup/material_lookup.h"

namespace kr {

void attach_area_count_hooks(const WindowView& window, const WorldStore& store, CoreCallbacks& callbacks) {
    // Without a material table the callback is left as it was.
    if (!window.materials.table) return;
    // The window view is copied, but the store and the table are held by reference and must
    // outlive the callback.
    callbacks.count_area_materials = [window, &store, &table = *window.materials.table](
                                         double x0, double y0, double x1, double y1, const std::string& material,
                                         const std::string& material2, int& mode) {
        const CellTestView view = window.now();
        return count_area_materials(AreaCells{view.cells, view.cells_x, view.cells_y, &store.chunks},
                                    material_index_or_none(table, material), material_index_or_none(table, material2),
                                    x0, y0, x1, y1, mode);
    };
}

}  // namespace kr
